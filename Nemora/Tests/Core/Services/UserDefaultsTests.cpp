#include "Core/Services/UserDefaults.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using nemora::UserDefaults;

TEST(UserDefaultsTest, ValuesKeepTheirTypesOnDiskAndKeysStayAsWritten) {
    QTemporaryDir scratch;
    const QString path = scratch.filePath("defaults.json");
    {
        UserDefaults defaults(path);
        defaults.setInteger("dev.vantrel.macOS.nemora.commitLimit", 800);
        defaults.setBool("dev.vantrel.macOS.nemora.splitView", true);
        defaults.setString("dev.vantrel.macOS.nemora.appearance", "dark");
        defaults.setString("sidebar.section.local", "500");
        defaults.setObject("real", 2.5);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject onDisk = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(onDisk.value("dev.vantrel.macOS.nemora.commitLimit"), QJsonValue(800));
    EXPECT_EQ(onDisk.value("dev.vantrel.macOS.nemora.splitView"), QJsonValue(true));
    EXPECT_EQ(onDisk.value("dev.vantrel.macOS.nemora.appearance"), QJsonValue("dark"));
    EXPECT_EQ(onDisk.value("sidebar.section.local"), QJsonValue("500"));

    UserDefaults reopened(path);
    EXPECT_EQ(reopened.integer("dev.vantrel.macOS.nemora.commitLimit"), 800);
    EXPECT_EQ(reopened.boolean("dev.vantrel.macOS.nemora.splitView"), true);
    EXPECT_EQ(reopened.string("dev.vantrel.macOS.nemora.appearance"), QStringLiteral("dark"));
    // A text is never read as a number or a Boolean, a Boolean never as a number.
    EXPECT_EQ(reopened.integer("sidebar.section.local"), std::nullopt);
    EXPECT_EQ(reopened.boolean("dev.vantrel.macOS.nemora.appearance"), std::nullopt);
    EXPECT_EQ(reopened.integer("dev.vantrel.macOS.nemora.splitView"), std::nullopt);
    EXPECT_EQ(reopened.integer("real"), std::nullopt);
    EXPECT_FALSE(reopened.boolValue("missing"));

    reopened.remove("dev.vantrel.macOS.nemora.appearance");
    EXPECT_FALSE(UserDefaults(path).contains("dev.vantrel.macOS.nemora.appearance"));
}

TEST(UserDefaultsTest, AnUnreadableFileReadsAsEmpty) {
    QTemporaryDir scratch;
    const QString path = scratch.filePath("defaults.json");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not json at all");
    file.close();
    UserDefaults defaults(path);
    EXPECT_FALSE(defaults.contains("anything"));
}
