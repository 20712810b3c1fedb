// The desktop entry that registers the callback scheme for this program.
#include "App/Shell/DesktopEntry.h"
#include "Support/TaskWait.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace desktop_entry_tests {

using namespace nemora;
using nemora::testing::processEventsUntil;

// Checks the text of a Linux desktop entry, how it reaches the disk and how its scheme is handed
// to the program that registers handlers. The first two tests look at strings alone: the quoting
// of the program path, then the whole entry built around such a path. The last one works in a
// temporary folder, where it compares the file from write() with contents(), then has
// registerHandler() run a small script whose recorded arguments can be read back.
TEST(DesktopEntryTest, TheProgramPathIsOneExecArgumentWhateverItHolds) {
    // Each expected value is as it appears in the file (string escaping included).
    const struct {
        const char* path;
        // Two layers of escaping meet here. For a"b the argument's quoting gives one backslash
        // before the quote, and the string escaping doubles it, so the file holds two. A backslash
        // in the path ends up as four for the same reason. A percent sign is doubled without
        // adding quotes.
        const char* argument;
    } cases[] = {
        {"/usr/bin/nemora", "/usr/bin/nemora"},
        {"/opt/My Apps/nemora", "\"/opt/My Apps/nemora\""},
        {"/opt/a\"b/nemora", "\"/opt/a\\\\\"b/nemora\""},
        {"/opt/$HOME/nemora", "\"/opt/\\\\$HOME/nemora\""},
        {"/opt/a`b`/nemora", "\"/opt/a\\\\`b\\\\`/nemora\""},
        {"/opt/back\\slash/nemora", "\"/opt/back\\\\\\\\slash/nemora\""},
        {"/opt/100%u/nemora", "/opt/100%%u/nemora"},
        {"/opt/it's/nemora", "\"/opt/it's/nemora\""},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(DesktopEntry::execArgument(QString::fromUtf8(testCase.path)).toStdString(), testCase.argument)
            << testCase.path;
    }
}

TEST(DesktopEntryTest, RegistersTheSchemeForTheProgram) {
    const auto text = DesktopEntry::contents(QStringLiteral("/opt/nemora/bin/nemora"), QStringLiteral("nemora"),
                                             QStringLiteral("Nemora\nExec=evil"));
    // The result is empty when the entry cannot be written, so the test stops here before it reads
    // through it.
    ASSERT_TRUE(text);
    const QStringList lines = text->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.first(), QStringLiteral("[Desktop Entry]"));
    // The launcher replaces %u with the address being opened, so here the percent sign must stay
    // single, unlike one in the path.
    EXPECT_TRUE(lines.contains(QStringLiteral("Exec=/opt/nemora/bin/nemora %u")));
    EXPECT_TRUE(lines.contains(QStringLiteral("MimeType=x-scheme-handler/nemora;")));
    // A name never adds a line of its own.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const QString& line) { return line.startsWith(QStringLiteral("Exec=")); }),
              1);
    // A line break in the path cannot be written into an Exec line.
    EXPECT_FALSE(DesktopEntry::contents(QStringLiteral("/opt/a\nb"), QStringLiteral("nemora"), QStringLiteral("N")));
}

TEST(DesktopEntryTest, WritesOnlyWhenChangedAndHandsTheSchemeToXdgMime) {
    QTemporaryDir dir;
    const QString applications = dir.filePath(QStringLiteral("share/applications"));
    const QString program = QStringLiteral("/opt/nemora/bin/nemora");

    // The folder does not exist yet, as filePath() only joins names, so write() has to make it.
    EXPECT_EQ(DesktopEntry::write(applications, program, QStringLiteral("nemora"), QStringLiteral("Nemora")), true);
    QFile written(QDir(applications).filePath(QStringLiteral("nemora.desktop")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(written.readAll()),
              *DesktopEntry::contents(program, QStringLiteral("nemora"), QStringLiteral("Nemora")));
    // The same values again leave the file alone and give false; the next call changes only the
    // program path and gives true.
    EXPECT_EQ(DesktopEntry::write(applications, program, QStringLiteral("nemora"), QStringLiteral("Nemora")), false);
    EXPECT_EQ(DesktopEntry::write(applications, QStringLiteral("/usr/bin/nemora"), QStringLiteral("nemora"),
                                  QStringLiteral("Nemora")),
              true);

    // A stand-in for xdg-mime that records its arguments, one a line.
    const QString recorded = dir.filePath(QStringLiteral("arguments"));
    const QString script = dir.filePath(QStringLiteral("xdg-mime"));
    QFile scriptFile(script);
    ASSERT_TRUE(scriptFile.open(QIODevice::WriteOnly));
    // The script writes to a temporary name and then renames it, so once the awaited file exists
    // it is complete.
    scriptFile.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.tmp' && mv '%1.tmp' '%1'\n")
                         .arg(recorded)
                         .toUtf8());
    scriptFile.close();
    scriptFile.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    ASSERT_TRUE(DesktopEntry::registerHandler(QStringLiteral("nemora"), script));
    ASSERT_TRUE(processEventsUntil([&] { return QFile::exists(recorded); }));
    QFile arguments(recorded);
    ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(arguments.readAll()),
              QStringLiteral("default\nnemora.desktop\nx-scheme-handler/nemora\n"));
    // A program that is not there is reported as false.
    EXPECT_FALSE(DesktopEntry::registerHandler(QStringLiteral("nemora"), dir.filePath(QStringLiteral("missing"))));
}

}  // namespace desktop_entry_tests
