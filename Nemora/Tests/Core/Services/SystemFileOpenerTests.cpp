// The opener: the editor setting (detached, the path its only argument), the
// desktop handler without one, and reveal through a file manager on a private
// bus or, without one, by opening the folders.
#include "Core/Services/SystemFileOpener.h"

#include "Core/Services/Settings/AppSettings.h"
#include "Core/Services/UserDefaults.h"
#include "Core/Utilities/PathText.h"
#include "Support/TaskWait.h"

#include <QDBusConnection>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

using namespace nemora;
using nemora::testing::processEventsUntil;

// What the desktop was asked to open, through QDesktopServices.
class OpenedUrls : public QObject {
    Q_OBJECT

public:
    // The handler is registered for the whole process and calls the slot by its name, so "open"
    // has to remain a slot that takes a QUrl. Only one object can hold the scheme at a time.
    OpenedUrls() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    // Gives the scheme back, so that the next OpenedUrls starts from a clear state.
    ~OpenedUrls() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls << url; }
};

// The desktop's file manager as seen on the bus.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // One entry for each call on the bus, with its list of URIs and its startup id. The number of
    // entries thus shows whether several paths were sent together.
    std::vector<std::pair<QStringList, QString>> calls;

public slots:
    // Name and parameter types make up the method as the bus sees it: a list of strings and a
    // string. With others, a caller's ShowItems would no longer match.
    void ShowItems(const QStringList& uris, const QString& startupId) { calls.emplace_back(uris, startupId); }
};

// A bus of the test's own, with no service activation, so nothing of the
// machine answers on it.
class PrivateBus {
public:
    // Each early return leaves address_ empty, which isUp() reports as a bus that isn't there; the
    // tests then skip themselves. The machine needs no running session bus, only the daemon
    // program.
    PrivateBus() {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) return;
        const QString config = scratch_.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) return;
        // The daemon creates its socket inside the scratch folder, which takes the place of %1.
        // The policy lets a client own whatever name it asks for, which the fake file manager
        // needs.
        file.write(QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
                       .arg(scratch_.path())
                       .toUtf8());
        // The daemon reads the file from disk, so the buffered text has to be written out before
        // the start.
        file.close();
        // Without forking, the daemon stays the direct child of this process, so that kill()
        // reaches it. It prints its address to descriptor 1, the standard output read below.
        daemon_.start(daemon, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                               QStringLiteral("--print-address=1")});
        if (!daemon_.waitForStarted()) return;
        // The address may arrive in pieces, so this waits for a complete line. The loop also ends
        // when nothing comes for ten seconds or the daemon exits.
        while (!daemon_.canReadLine() && daemon_.waitForReadyRead(10000)) {
        }
        // Trimming removes the line break, which would otherwise become part of the address.
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }

    // The body runs before the members are destroyed: connections close first, then the daemon is
    // killed and waited for, and only afterwards does the folder with its socket disappear.
    ~PrivateBus() {
        for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
        if (daemon_.state() != QProcess::NotRunning) {
            daemon_.kill();
            daemon_.waitForFinished();
        }
    }

    bool isUp() const { return !address_.isEmpty(); }

    // Qt keeps connections by name for the whole process and hands out the existing one if a name
    // is used again. Two parties on the bus therefore need two names. The destructor closes the
    // names noted here.
    QDBusConnection connect(const QString& name) {
        names_ << name;
        return QDBusConnection::connectToBus(address_, name);
    }

private:
    // Declared before the process, so it is destroyed after it.
    QTemporaryDir scratch_;
    QProcess daemon_;
    QString address_;
    QStringList names_;
};

// The order of the members matters: defaults takes its path from scratch, and settings is built on
// defaults. An opener has to be declared after its world, since it uses settings and a launcher
// that points back here.
struct OpenerWorld {
    QTemporaryDir scratch;
    // The settings file lies in the scratch folder, so the tests neither read nor change the
    // user's own.
    UserDefaults defaults{scratch.filePath(QStringLiteral("defaults.json"))};
    AppSettings settings{defaults};
    OpenedUrls desktop;
    std::vector<std::pair<QString, QStringList>> launched;
    bool launchSucceeds = true;

    // Stands in for starting a process. It notes program and arguments and reports the outcome set
    // in launchSucceeds; a launch that is told to fail is noted as well. The function holds a
    // pointer to this world and must not outlive it.
    SystemFileOpener::Launcher launcher() {
        return [this](const QString& program, const QStringList& arguments) {
            launched.emplace_back(program, arguments);
            return launchSucceeds;
        };
    }
};

// Nothing listens on that path, so the connection comes back unconnected, and the opener has to
// manage without a bus.
QDBusConnection noBus() {
    return QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/nemora-bus"),
                                         QStringLiteral("nemora-no-bus"));
}

TEST(SystemFileOpenerTest, OpensEachFileInTheEditorOrElseWithTheDesktopHandler) {
    OpenerWorld w;
    SystemFileOpener opener(w.settings, noBus(), w.launcher());

    // No editor chosen: the desktop's handler, one URL per file.
    opener.open({QStringLiteral("/repo/a b.txt"), QStringLiteral("/repo/#c.txt")});
    EXPECT_TRUE(w.launched.empty());
    // "#" is legal in a file name but starts the fragment of a URL. fromLocalFile escapes it; a
    // URL pasted together from text would lose "#c.txt" from its path.
    EXPECT_EQ(w.desktop.urls,
              (QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/repo/a b.txt")),
                           QUrl::fromLocalFile(QStringLiteral("/repo/#c.txt"))}));
    // A name that is not UTF-8 opens by its own bytes.
    w.desktop.urls.clear();
    // A lone byte 0xE9 is not valid UTF-8, and pathText carries it inside a QString.
    opener.open({pathText("/repo/caf\xe9.txt")});
    ASSERT_EQ(w.desktop.urls.size(), 1);
    // The one byte becomes %E9. Had the name been read as Latin-1 and encoded again as UTF-8, this
    // would be %C3%A9.
    EXPECT_EQ(w.desktop.urls[0].toEncoded(), QByteArray("file:///repo/caf%E9.txt"));

    // An editor: one run per file, the absolute path its only argument, even
    // for a name that looks like an option or carries shell syntax.
    w.desktop.urls.clear();
    // The opener already exists at this point, so it has to look up the editor when it opens a
    // file, not when it is built.
    w.settings.setExternalEditorURL(QUrl::fromLocalFile(QStringLiteral("/opt/editor/bin/edit")));
    opener.open({QStringLiteral("/repo/-n; rm x.txt"), QStringLiteral("/repo/b.txt")});
    ASSERT_EQ(w.launched.size(), 2u);
    EXPECT_EQ(w.launched[0].first, QStringLiteral("/opt/editor/bin/edit"));
    // The whole name is one list element, so neither the semicolon nor the spaces split it. The
    // leading "/" of the absolute path keeps "-n" from being read as an option.
    EXPECT_EQ(w.launched[0].second, QStringList{QStringLiteral("/repo/-n; rm x.txt")});
    EXPECT_EQ(w.launched[1].second, QStringList{QStringLiteral("/repo/b.txt")});
    EXPECT_TRUE(w.desktop.urls.isEmpty());

    // An editor that cannot start falls back to the desktop's handler.
    w.launchSucceeds = false;
    opener.open({QStringLiteral("/repo/c.txt")});
    EXPECT_EQ(w.desktop.urls, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/repo/c.txt"))});
}

TEST(SystemFileOpenerTest, StartsADesktopEntryByItsExecLineWithTheFileInPlaceOfItsFieldCode) {
    OpenerWorld w;
    SystemFileOpener opener(w.settings, noBus(), w.launcher());
    struct Case {
        const char* exec;
        QStringList expected;  // program first; empty: the desktop handler opens it
    };
    // Holds a space, a semicolon and a command substitution. It must come through in one piece, so
    // the Exec line has to be split before the name is put in.
    const QString file = QStringLiteral("/repo/a b;$(x).txt");
    const QString url = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
    // In the third row, the quoted program stays one word despite its space, %c becomes the
    // entry's name without being split again, and %% becomes a single "%". In the fourth, the
    // escaped quote ends up in the program's path. An unclosed quote makes the line unusable, so
    // the desktop handler takes over.
    const std::vector<Case> cases = {
        {"/usr/bin/edit --new-window %F", {"/usr/bin/edit", "--new-window", file}},
        {"edit %U", {"edit", url}},
        {"\"/opt/My Editor/edit\" --title=%c %f %%", {"/opt/My Editor/edit", "--title=Sample Editor", file, "%"}},
        {"\"/opt/x\\\"y/edit\" --wait", {"/opt/x\"y/edit", "--wait", file}},  // no code: the file goes last
        {"edit %d %m", {"edit", file}},                                    // deprecated codes vanish
        {"edit \"unclosed %f", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exec);
        const QString entry = w.scratch.filePath(QStringLiteral("sample.desktop"));
        QFile out(entry);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Contains two decoys: a translated Name ahead of the plain one, and an Exec in a later
        // group. Taking either would show as "Beispiel" in the title or as the program "other".
        out.write(QByteArray("[Desktop Entry]\nType=Application\nName[de]=Beispiel\nName=Sample Editor\nExec=") + c.exec +
                  "\n[Desktop Action new]\nExec=other %f\n");
        out.close();
        w.settings.setExternalEditorURL(QUrl::fromLocalFile(entry));
        w.launched.clear();
        w.desktop.urls.clear();
        opener.open({file});
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(w.launched.empty());
            EXPECT_EQ(w.desktop.urls, QList<QUrl>{QUrl::fromLocalFile(file)});
            continue;
        }
        ASSERT_EQ(w.launched.size(), 1u);
        // Joins program and arguments into one list, in the order in which the table gives them.
        EXPECT_EQ(QStringList{w.launched[0].first} + w.launched[0].second, c.expected);
    }

    // A name that is not UTF-8 reaches a URL field code by its own bytes.
    const QString entry = w.scratch.filePath(QStringLiteral("url.desktop"));
    QFile out(entry);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write("[Desktop Entry]\nType=Application\nName=Sample\nExec=edit %U\n");
    out.close();
    w.settings.setExternalEditorURL(QUrl::fromLocalFile(entry));
    w.launched.clear();
    opener.open({pathText("/repo/caf\xe9 #1.txt")});
    ASSERT_EQ(w.launched.size(), 1u);
    // The stray byte becomes %E9, the space %20 and the "#" %23, so the editor gets one URL that
    // leads back to the same bytes.
    EXPECT_EQ(w.launched[0].second, QStringList{QStringLiteral("file:///repo/caf%E9%20%231.txt")});

    // An entry that is gone is never run as a program.
    w.settings.setExternalEditorURL(QUrl::fromLocalFile(w.scratch.filePath(QStringLiteral("gone.desktop"))));
    // Drops the launch made above, so that the empty list speaks for this call alone.
    w.launched.clear();
    opener.open({file});
    EXPECT_TRUE(w.launched.empty());
}

TEST(SystemFileOpenerTest, TheRealLauncherRunsTheEditorWithoutAShell) {
    OpenerWorld w;
    const QString editor = w.scratch.filePath(QStringLiteral("editor.sh"));
    const QString record = w.scratch.filePath(QStringLiteral("arguments.txt"));
    QFile script(editor);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Writes the number of arguments and then each argument, all followed by "|": one argument x
    // gives "1|x|". The text goes to a temporary file that is then renamed, so the record appears
    // only when complete. The test waits for the file to exist and could otherwise read half of
    // it. arg() replaces each %1 and leaves %s alone.
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '%1.tmp' && mv '%1.tmp' '%1'\n").arg(record).toUtf8());
    // Linux refuses to run a file that is still open for writing, so this close must come before
    // the launch.
    script.close();
    // A new file isn't executable by itself.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    w.settings.setExternalEditorURL(QUrl::fromLocalFile(editor));
    // No launcher is passed in, so this opener starts real processes.
    SystemFileOpener opener(w.settings);

    const QString path = w.scratch.filePath(QStringLiteral("a $(touch hacked) b.txt"));
    opener.open({path});
    ASSERT_TRUE(processEventsUntil([&] { return QFile::exists(record); }));
    QFile result(record);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    // The leading 1 shows that the spaces didn't split the name, and the unchanged "$(...)" shows
    // that no shell expanded it.
    EXPECT_EQ(QString::fromUtf8(result.readAll()), QStringLiteral("1|") + path + u'|');
    EXPECT_FALSE(QFile::exists(w.scratch.filePath(QStringLiteral("hacked"))));
    EXPECT_TRUE(w.desktop.urls.isEmpty());
    // The same QFile is opened again below, which fails on one that is still open.
    result.close();

    // A name that is not UTF-8 reaches the editor as its own bytes.
    QFile::remove(record);
    const std::string latin1 = w.scratch.filePath(QStringLiteral("caf")).toStdString() + "\xe9.txt";
    opener.open({pathText(latin1)});
    ASSERT_TRUE(processEventsUntil([&] { return QFile::exists(record); }));
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    // Compared as raw bytes, since decoding as UTF-8 would replace the 0xE9 and hide a difference.
    EXPECT_EQ(result.readAll().toStdString(), "1|" + latin1 + "|");
}

// Writes a desktop entry named "Sample Editor" with the Exec line as given
// (escaped as a desktop file stores it) and makes it the editor.
void chooseEditorEntry(OpenerWorld& w, const QString& exec) {
    const QString entry = w.scratch.filePath(QStringLiteral("sample.desktop"));
    QFile out(entry);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Writes to the same path each time, so the setting keeps its value from one call to the next.
    // The opener has to read the entry again on each open to notice the new Exec line.
    out.write(("[Desktop Entry]\nType=Application\nName=Sample Editor\nExec=" + exec + "\n").toUtf8());
    out.close();
    w.settings.setExternalEditorURL(QUrl::fromLocalFile(entry));
}

// A code for the file is accepted only as an argument of its own, outside quotes. Placed inside a
// longer argument, the name would become part of text that a shell may run.
TEST(SystemFileOpenerTest, AnEntryThatWouldTakeTheFileInsideAnArgumentIsRefused) {
    OpenerWorld w;
    SystemFileOpener opener(w.settings, noBus(), w.launcher());
    QStringList refusals;
    QObject::connect(&opener, &SystemFileOpener::editorRefused, [&](const QString& message) { refusals << message; });
    // Two files, to show that a refusal is reported once per open and not once per file.
    const QStringList files = {QStringLiteral("/repo/a$(touch PWNED).txt"), QStringLiteral("/repo/b.txt")};
    // As stored in the file: "\\" is one backslash of the Exec line.
    const char* refused[] = {
        R"(sh -c "cat %f > /dev/null")",
        R"(sh -c "edit \\"%u\\"")",
        R"(sh -c 'cat %f')",
        R"(edit "%F")",
        R"(edit --file=%f)",
        R"(edit %f%U)",
    };
    for (const char* exec : refused) {
        SCOPED_TRACE(exec);
        chooseEditorEntry(w, QString::fromUtf8(exec));
        w.launched.clear();
        w.desktop.urls.clear();
        // All three records are emptied for each row; otherwise the count of one refusal would
        // hold for the first row only.
        refusals.clear();
        opener.open(files);
        EXPECT_TRUE(w.launched.empty());
        // Said once, naming the entry; the files still open with the desktop's handler.
        ASSERT_EQ(refusals.size(), 1);
        EXPECT_TRUE(refusals[0].contains(QStringLiteral("Sample Editor"))) << refusals[0].toStdString();
        EXPECT_EQ(w.desktop.urls,
                  (QList<QUrl>{QUrl::fromLocalFile(files[0]), QUrl::fromLocalFile(files[1])}));
    }

    // A literal "%f" in a quoted argument is no field code.
    chooseEditorEntry(w, QStringLiteral(R"(sh -c "echo %%f \\"\\$1\\"" sh %f)"));
    w.launched.clear();
    refusals.clear();
    opener.open({files[0]});
    ASSERT_EQ(w.launched.size(), 1u);
    // Follows the line through two rounds of unescaping: the file's \\" becomes \" and then a
    // plain quote, and \\$1 ends as $1. %%f turns into the text "%f". The shell takes "sh" as its
    // own name, so the file arrives as $1.
    EXPECT_EQ(w.launched[0].second, (QStringList{QStringLiteral("-c"), QStringLiteral(R"(echo %f "$1")"),
                                                 QStringLiteral("sh"), files[0]}));
    EXPECT_TRUE(refusals.isEmpty());
}

TEST(SystemFileOpenerTest, AShellWrappedEntryGetsTheFileAsOneArgumentAndRunsNothingOfItsName) {
    OpenerWorld w;
    const QString record = w.scratch.filePath(QStringLiteral("arguments.txt"));
    // Whatever the name would run lands in the scratch folder.
    const QString previous = QDir::currentPath();
    // A command hidden in the name would create its file in the working folder, so that has to be
    // the folder searched at the end.
    ASSERT_TRUE(QDir::setCurrent(w.scratch.path()));
    // Combines a command substitution, backticks, a semicolon and both kinds of quotes, with a
    // separate file name planted for each command.
    const QString path = w.scratch.filePath(QStringLiteral(R"(a $(touch PWNED) `touch PWNED2`; touch PWNED3 "q" 'r'.txt)"));
    SystemFileOpener opener(w.settings);
    QStringList refusals;
    QObject::connect(&opener, &SystemFileOpener::editorRefused, [&](const QString& message) { refusals << message; });

    // Pasted into the shell's command: refused, never started.
    chooseEditorEntry(w, QStringLiteral(R"(sh -c "cat %f > /dev/null")"));
    opener.open({path});
    EXPECT_EQ(refusals.size(), 1);

    // The file as the shell's own argument, quoted where the script uses it.
    chooseEditorEntry(w, QStringLiteral(R"(sh -c "printf '%%s|' \\"\\$#\\" \\"\\$@\\" > '%1.tmp' && mv '%1.tmp' '%1'" sh %f)")
                             .arg(record));
    // The shell gets the file as its first argument after the name "sh", so "$#" is 1 and "$@" is
    // the path alone. %%s reaches printf as %s.
    opener.open({path});
    const bool recorded = processEventsUntil([&] { return QFile::exists(record); });
    // Goes back before the assertion. If that failed first, later tests would run in a folder that
    // has been deleted.
    QDir::setCurrent(previous);
    ASSERT_TRUE(recorded);
    QFile result(record);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(result.readAll()), QStringLiteral("1|") + path + u'|');
    for (const char* planted : {"PWNED", "PWNED2", "PWNED3"}) {
        EXPECT_FALSE(QFile::exists(w.scratch.filePath(QString::fromLatin1(planted)))) << planted;
    }
    // Still the one refusal from the first entry, so the second was accepted without a message.
    EXPECT_EQ(refusals.size(), 1);
}

TEST(SystemFileOpenerTest, RevealAsksTheFileManagerOnceForAllPaths) {
    PrivateBus bus;
    if (!bus.isUp()) GTEST_SKIP() << "dbus-daemon is not available";
    FakeFileManager fileManager;
    QDBusConnection service = bus.connect(QStringLiteral("nemora-file-manager"));
    ASSERT_TRUE(service.isConnected());
    // The object comes before the service name: as soon as the name is taken, a call may arrive
    // and has to find the object.
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));

    OpenerWorld w;
    // Has a connection of its own, so the request really travels through the daemon to the fake
    // file manager.
    SystemFileOpener opener(w.settings, bus.connect(QStringLiteral("nemora-opener")), w.launcher());
    int handled = 0;
    QObject::connect(&opener, &SystemFileOpener::revealHandled, [&] { ++handled; });
    opener.reveal({QStringLiteral("/repo/a b.txt"), QStringLiteral("/repo/sub/c%.txt"), pathText("/repo/caf\xe9.txt")});
    // The answer comes back asynchronously. Running the event loop here also lets the fake, which
    // lives in this thread, receive the call.
    ASSERT_TRUE(processEventsUntil([&] { return handled == 1; }));

    ASSERT_EQ(fileManager.calls.size(), 1u);
    // Spaces, percent signs and bytes outside UTF-8 are escaped: "c%.txt" is sent as "c%25.txt",
    // since a bare "%" would start an escape sequence.
    EXPECT_EQ(fileManager.calls[0].first,
              (QStringList{QStringLiteral("file:///repo/a%20b.txt"), QStringLiteral("file:///repo/sub/c%25.txt"),
                           QStringLiteral("file:///repo/caf%E9.txt")}));
    EXPECT_TRUE(w.desktop.urls.isEmpty()) << "no folder opens when the file manager answered";
}

TEST(SystemFileOpenerTest, WithoutAFileManagerRevealOpensEachFolderOnce) {
    PrivateBus bus;
    if (!bus.isUp()) GTEST_SKIP() << "dbus-daemon is not available";
    const QStringList paths{QStringLiteral("/repo/a.txt"), QStringLiteral("/repo/b.txt"),
                            QStringLiteral("/repo/sub/c.txt")};
    // Three paths give two folders, as a.txt and b.txt share /repo. The folders are expected in
    // the order in which they first appear.
    const QList<QUrl> folders{QUrl::fromLocalFile(QStringLiteral("/repo")),
                              QUrl::fromLocalFile(QStringLiteral("/repo/sub"))};

    // A bus where nobody serves the file manager.
    {
        // The block ends this world before the next one begins, so that only one OpenedUrls is
        // registered at a time.
        OpenerWorld w;
        SystemFileOpener opener(w.settings, bus.connect(QStringLiteral("nemora-lonely")), w.launcher());
        int handled = 0;
        QObject::connect(&opener, &SystemFileOpener::revealHandled, [&] { ++handled; });
        opener.reveal(paths);
        // The connection is up, so the opener learns that no file manager is there only from the
        // answer on the bus. The folders are therefore checked after the wait.
        ASSERT_TRUE(processEventsUntil([&] { return handled == 1; }));
        EXPECT_EQ(w.desktop.urls, folders);
    }
    // No bus at all.
    {
        OpenerWorld w;
        SystemFileOpener opener(w.settings, noBus(), w.launcher());
        opener.reveal(paths);
        // Checked without running the event loop: lacking a connection, reveal has to open the
        // folders before it returns.
        EXPECT_EQ(w.desktop.urls, folders);
        opener.reveal({});
        // The list still holds the two folders from the call above, so an unchanged list means
        // that the empty request added nothing.
        EXPECT_EQ(w.desktop.urls, folders) << "nothing to reveal opens nothing";
    }
}

#include "SystemFileOpenerTests.moc"
