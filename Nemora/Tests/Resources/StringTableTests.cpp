// Every localisation key the application's sources use must be in the English
// string table. The check finds a key when it is written as a literal first
// argument of Localized or LocalizedKey, plain or in QStringLiteral:
//     Localized(QStringLiteral("toolbar.undo.title"), name)
//     LocalizedKey("gitAction.commit")
// so write keys that way; a key kept in a variable or table is not seen here.
// A change that adds a use adds its key to Resources/Strings/en.json.
#include "Core/Utilities/BundleExtensions.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace string_table_tests {

using namespace nemora;

namespace {

struct KeyUse {
    QString key;
    QString where;  // file:line
};

// The key uses in the application's own sources (tests excluded: they use
// missing keys on purpose).
QList<KeyUse> keyUsesInSources() {
    static const QRegularExpression use(
        QStringLiteral(R"(\bLocalized(?:Key)?\(\s*(?:QStringLiteral\(\s*)?"([^"\\]+)\")"));
    QList<KeyUse> uses;
    for (const char* folder : {"App", "Core", "DesignSystem", "Features"}) {
        QDirIterator files(QStringLiteral(NEMORA_SOURCE_DIR "/") + QLatin1String(folder),
                           {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                ADD_FAILURE() << "cannot read " << path.toStdString();
                continue;
            }
            const QString text = QString::fromUtf8(file.readAll());
            for (auto match = use.globalMatch(text); match.hasNext();) {
                const auto found = match.next();
                const auto line = text.left(found.capturedStart()).count(QLatin1Char('\n')) + 1;
                uses.append({found.captured(1), QStringLiteral("%1:%2").arg(path).arg(line)});
            }
        }
    }
    return uses;
}

}  // namespace

TEST(StringTableTest, EveryKeyTheSourcesUseIsInTheTable) {
    registerBundleResources();
    QFile file(QStringLiteral(":/nemora/Localizable.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonParseError error;
    const QJsonDocument table = QJsonDocument::fromJson(file.readAll(), &error);
    ASSERT_TRUE(table.isObject()) << error.errorString().toStdString();

    const QList<KeyUse> uses = keyUsesInSources();
    // No uses at all means the scan looked in the wrong place.
    ASSERT_FALSE(uses.isEmpty());
    for (const KeyUse& use : uses) {
        const QJsonValue text = table.object().value(use.key);
        EXPECT_TRUE(text.isString()) << use.where.toStdString() << ": the string table lacks \"" << use.key.toStdString()
                                     << "\"";
    }
}

}  // namespace string_table_tests
