/*
 * Checks a JSON settings store from two sides: the values its getters return and the file it
 * leaves behind. Setters change memory first, and the file follows at the next event loop turn, on
 * synchronize() or when the store is destroyed, whereas update() reads the file again and writes
 * before it returns. A test that looks at the file must therefore pass one of those points first.
 * Opening a second store on the same path plays the part of a later program start. The tests share
 * no files, since every store lives in a temporary directory or on a small disk mounted inside
 * one.
 */
#include "Core/Services/UserDefaults.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "Support/SmallDisk.h"
#include "Support/TaskWait.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace user_defaults_tests {

using nemora::UserDefaults;

TEST(UserDefaultsTest, ValuesKeepTheirTypesOnDiskAndKeysStayAsWritten) {
    QTemporaryDir scratch;
    const QString path = scratch.filePath("defaults.json");
    {
        // The inner block ends the store's life before the file is read. No synchronize() is
        // called, so the destructor has to write what is still pending.
        UserDefaults defaults(path);
        defaults.setInteger("dev.vantrel.macOS.nemora.commitLimit", 800);
        defaults.setBool("dev.vantrel.macOS.nemora.splitView", true);
        defaults.setString("dev.vantrel.macOS.nemora.appearance", "dark");
        // A text made only of digits must stay a text, both in the file and when it is read back
        // as an integer further down.
        defaults.setString("sidebar.section.local", "500");
        defaults.setObject("real", 2.5);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject onDisk = QJsonDocument::fromJson(file.readAll()).object();
    // The dotted key is looked up as one flat key of the top object. A store that split keys at
    // the dots into nested objects would fail here.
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
    // 2.5 has no exact integer form, so the answer is no value rather than 2.
    EXPECT_EQ(reopened.integer("real"), std::nullopt);
    // boolValue() folds a missing key into plain false, where boolean() can answer nullopt.
    EXPECT_FALSE(reopened.boolValue("missing"));

    reopened.remove("dev.vantrel.macOS.nemora.appearance");
    reopened.synchronize();
    // The temporary store reads the file anew, so this proves the removal reached the disk and not
    // just the memory of `reopened`.
    EXPECT_FALSE(UserDefaults(path).contains("dev.vantrel.macOS.nemora.appearance"));
}

namespace {

// A file that cannot be opened gives empty bytes, the same as an empty file, so callers notice it
// only through their own comparison.
QByteArray contents(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// The copies a damaged file was moved to, beside it.
QStringList damagedCopies(const QString& path) {
    const QFileInfo file(path);
    return file.dir().entryList({file.fileName() + QStringLiteral(".damaged-*")}, QDir::Files);
}

// ASSERT_TRUE returns from the function it stands in, so this helper must return void, and a
// failure here does not stop the calling test by itself.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

}  // namespace

TEST(UserDefaultsTest, ADamagedFileIsKeptAsideAndTheStoreStartsFromDefaults) {
    // The samples are text that is no JSON, an object cut off in the middle, and sound JSON whose
    // root is an array. The last one parses without error, so checking for parse errors alone
    // would let it through.
    for (const QByteArray& damaged : {QByteArray("not json at all"), QByteArray(R"({"workspaces": ["/a", )"),
                                     QByteArray("[1, 2, 3]")}) {
        QTemporaryDir scratch;
        const QString path = scratch.filePath("defaults.json");
        writeFile(path, damaged);
        {
            UserDefaults defaults(path);
            EXPECT_FALSE(defaults.contains("workspaces")) << damaged.constData();
            const QStringList copies = damagedCopies(path);
            // This has to be an ASSERT because copies.front() below needs an element.
            ASSERT_EQ(copies.size(), 1) << damaged.constData();
            defaults.setString("appearance", "dark");
            defaults.synchronize();
            // Compared after a save has put a new file at the old path, so the copy must hold the
            // original bytes, untouched by that save.
            EXPECT_EQ(contents(scratch.filePath(copies.front())), damaged);
        }
        // The next start finds a sound file and moves nothing.
        UserDefaults reopened(path);
        EXPECT_EQ(reopened.string("appearance"), QStringLiteral("dark"));
        // The two files are defaults.json and the single damaged copy. A third would mean the
        // second start moved the sound file too, or a save left something behind.
        EXPECT_EQ(QDir(scratch.path()).entryList(QDir::Files).size(), 2);
    }
}

TEST(UserDefaultsTest, AnEmptyFileIsNoDamage) {
    QTemporaryDir scratch;
    const QString path = scratch.filePath("defaults.json");
    // Blanks and a line break are not valid JSON either, yet they count as an empty store and no
    // copy is made.
    writeFile(path, "  \n");
    UserDefaults defaults(path);
    EXPECT_EQ(damagedCopies(path), QStringList());
    EXPECT_FALSE(defaults.contains("anything"));
}

TEST(UserDefaultsTest, ABurstOfWritesReachesTheFileOnceAtTheNextEventLoopTurn) {
    QTemporaryDir scratch;
    const QString path = scratch.filePath("defaults.json");
    UserDefaults defaults(path);
    defaults.setString("workspace.a", "one");
    defaults.setInteger("workspace.count", 2);
    // Set and removed within the same turn, so this key must not show up in the file at all.
    defaults.remove("workspace.a");
    defaults.setBool("workspace.open", true);
    // Nothing on disk while the turn lasts.
    EXPECT_FALSE(QFileInfo::exists(path));
    // Reads are answered from memory, so a value is visible before it is saved.
    EXPECT_EQ(defaults.integer("workspace.count"), 2);

    // Delivers posted events without running a full event loop, so the save has to be queued as a
    // posted event to happen here.
    QCoreApplication::sendPostedEvents();
    const QJsonObject onDisk = QJsonDocument::fromJson(contents(path)).object();
    EXPECT_EQ(onDisk.value("workspace.count"), QJsonValue(2));
    EXPECT_EQ(onDisk.value("workspace.open"), QJsonValue(true));
    EXPECT_FALSE(onDisk.contains("workspace.a"));
}

TEST(UserDefaultsTest, AnUpdateSeesWhatAnotherProgramWroteAndWritesAtOnce) {
    QTemporaryDir scratch;
    const QString path = scratch.filePath("defaults.json");
    UserDefaults defaults(path);
    defaults.setString("list", "mine");
    defaults.setString("other", "kept");
    defaults.synchronize();

    // Another program rewrites the file behind this store's back, keeping size and time.
    const QDateTime written = QFileInfo(path).lastModified();
    QByteArray text = contents(path);
    // Both words have four letters, so the file keeps its length and a changed size cannot give
    // the rewrite away.
    text.replace("\"mine\"", "\"them\"");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        ASSERT_TRUE(file.setFileTime(written, QFileDevice::FileModificationTime));
    }

    QVariantMap seen;
    // Only named keys that exist are handed over: `gone` is missing from the map because the file
    // lacks it, and `other` because it was not asked for.
    defaults.update({"list", "gone"}, [&](QVariantMap& values) {
        seen = values;
        values.insert("list", values.value("list").toString() + "+mine");
    });
    EXPECT_EQ(seen, (QVariantMap{{"list", "them"}}));
    // The new text is built on the value in the file. Working from memory would have given
    // "mine+mine".
    EXPECT_EQ(defaults.string("list"), QString("them+mine"));
    // On disk before the turn ends, other keys untouched.
    const QJsonObject onDisk = QJsonDocument::fromJson(contents(path)).object();
    EXPECT_EQ(onDisk.value("list"), QJsonValue("them+mine"));
    EXPECT_EQ(onDisk.value("other"), QJsonValue("kept"));

    // A key the change drops is removed.
    defaults.update({"other"}, [](QVariantMap& values) { values.remove("other"); });
    // A key that was named in the call but is absent from the map afterwards is deleted from the
    // file.
    EXPECT_FALSE(QJsonDocument::fromJson(contents(path)).object().contains("other"));
}

namespace {

// Qt takes a plain function as message handler, which cannot capture anything, so the target list
// is reached through this pointer. It is set only while logOf() runs, and calls to logOf() must
// not nest.
QStringList* gatheredLog = nullptr;
void gatherLog(QtMsgType, const QMessageLogContext&, const QString& message) { gatheredLog->append(message); }

// What the store logs while it lives in `body`.
QStringList logOf(const std::function<void()>& body) {
    QStringList log;
    gatheredLog = &log;
    // The pointer is set before the handler goes in and cleared after the previous one is back,
    // because gatherLog() uses it without a null check.
    const QtMessageHandler previous = qInstallMessageHandler(gatherLog);
    body();
    qInstallMessageHandler(previous);
    gatheredLog = nullptr;
    return log;
}

}  // namespace

// A save the disk refuses is told once, naming why, and the log says the
// same; the values stay in memory for the next try.
TEST(UserDefaultsTest, ASaveThatFailsIsToldOnceWithItsCause) {
    struct Case {
        std::string label;
        bool readOnly;
        QString told;
        QString logged;
    };
    // `told` is a part of the message for the user, `logged` the system's own error text for the
    // same cause, so both paths are checked against the real reason.
    const std::vector<Case> cases{
        {"full disk", false, "is full", "No space left on device"},
        {"read-only disk", true, "is read-only", "Read-only file system"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir scratch;
        const std::filesystem::path folder = scratch.filePath("config").toStdString();
        nemora::testing::SmallDisk disk(folder, "64k");
        // GTEST_SKIP returns from the whole test, so the cases that follow are not tried either.
        if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
        const QString path = QString::fromStdString((folder / "defaults.json").string());
        UserDefaults defaults(path);
        // One good save comes first, so the failures below hit a store that has already worked and
        // a file that already exists.
        defaults.setString("first", "saved");
        defaults.synchronize();
        if (c.readOnly) {
            ASSERT_TRUE(disk.makeReadOnly());
        } else {
            disk.fillLeaving(0);
        }

        QStringList told;
        const QStringList log = logOf([&] {
            // 8192 letters need over 8 KiB in the file, much more than the first save, so a full
            // disk cannot take them. They still fit in 64k once there is room.
            defaults.setString("workspaces", QString(8192, 'w'));
            // The save fails here while no handler is set, so the store has to remember the
            // failure for later.
            nemora::testing::drainEvents();
            // Told at once to a handler that comes after the failure.
            defaults.setSaveFailureHandler([&](const QString& message) { told.append(message); });
            // A deferred write and an immediate one follow, and both meet the same refusal. The
            // handler must still hear of it only once.
            defaults.setBool("welcomeShown", true);
            defaults.update({"count"}, [](QVariantMap& values) { values.insert("count", 1); });
            nemora::testing::drainEvents();
        });
        ASSERT_EQ(told.size(), 1) << told.join("\n").toStdString();
        EXPECT_TRUE(told.front().contains(c.told)) << told.front().toStdString();
        EXPECT_TRUE(told.front().contains(QString::fromStdString(folder.string()))) << told.front().toStdString();
        EXPECT_TRUE(log.join("\n").contains(c.logged)) << log.join("\n").toStdString();
        // A refused write must not be reported as a lock that could not be had.
        EXPECT_FALSE(log.join("\n").contains("stayed locked")) << log.join("\n").toStdString();
        EXPECT_EQ(defaults.string("workspaces"), QString(8192, 'w'));

        // Once there is room again the next write takes them all.
        if (!c.readOnly) {
            // Only one small value is new here. The earlier ones must still be waiting in memory,
            // so this save carries them along, and a save that works adds no message to `told`.
            disk.makeRoom();
            defaults.setString("later", "too");
            defaults.synchronize();
            UserDefaults reread(path);
            EXPECT_EQ(reread.string("workspaces"), QString(8192, 'w'));
            EXPECT_EQ(reread.boolean("welcomeShown"), true);
            EXPECT_EQ(told.size(), 1);
        }
    }
}

}  // namespace user_defaults_tests
