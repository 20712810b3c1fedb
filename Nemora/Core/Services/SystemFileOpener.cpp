#include "Core/Services/SystemFileOpener.h"

#include "Core/Services/DesktopApplicationEntry.h"

#include "Core/Services/Settings/AppSettings.h"
#include "Core/Utilities/PathText.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace nemora {

namespace {

constexpr auto fileManagerService = "org.freedesktop.FileManager1";
constexpr auto fileManagerPath = "/org/freedesktop/FileManager1";
// A file manager that is being started may take a while to answer; past this
// the folders open instead.
constexpr int fileManagerTimeoutMs = 10000;

// Absolute, so a path can never be read as an option by the editor.
QString absolute(const QString& path) {
    return QFileInfo(path).absoluteFilePath();
}

// Started by the arguments' bytes (pathBytes): QProcess would hand a name
// that is not UTF-8 to the editor as other bytes. In a session of its own,
// like a detached start; a thread waits for it so that it leaves no zombie.
bool startDetached(const QString& program, const QStringList& arguments) {
    std::vector<std::string> words{pathBytes(program)};
    for (const QString& argument : arguments) words.push_back(pathBytes(argument));
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    if (::posix_spawnattr_init(&attributes) != 0) return false;
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t child = 0;
    const int error = ::posix_spawnp(&child, argv[0], nullptr, &attributes, argv.data(), environ);
    ::posix_spawnattr_destroy(&attributes);
    if (error != 0) return false;
    try {
        std::thread([child] {
            int status = 0;
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the editor runs on and is reaped when we exit.
    }
    return true;
}

}  // namespace

SystemFileOpener::SystemFileOpener(AppSettings& settings, QObject* parent)
    : SystemFileOpener(settings, QDBusConnection::sessionBus(), startDetached, parent) {}

SystemFileOpener::SystemFileOpener(AppSettings& settings, QDBusConnection bus, Launcher launcher, QObject* parent)
    : QObject(parent), settings_(settings), bus_(std::move(bus)), launcher_(std::move(launcher)) {}

void SystemFileOpener::open(const QStringList& paths) {
    const std::optional<QUrl> editor = settings_.externalEditorURL();
    const QString program = editor && editor->isLocalFile() ? editor->toLocalFile() : QString();
    // A desktop entry is started by its Exec line; anything else is the program.
    std::optional<DesktopApplicationEntry> entry;
    if (!program.isEmpty() && DesktopApplicationEntry::isEntryPath(program)) entry = DesktopApplicationEntry::read(program);
    QString refusal;
    for (const QString& path : paths) {
        const QString file = absolute(path);
        QStringList command{program, file};
        if (entry) command = entry->commandLine(file, &refusal).value_or(QStringList());
        else if (DesktopApplicationEntry::isEntryPath(program)) command.clear();
        // An editor that cannot start still leaves the user a way to the file.
        if (!program.isEmpty() && !command.isEmpty() && launcher_ && launcher_(command.first(), command.mid(1))) continue;
        QDesktopServices::openUrl(pathURL(file));
    }
    // Once for all the files: the entry is refused whatever the name.
    if (!refusal.isEmpty()) emit editorRefused(refusal);
}

void SystemFileOpener::reveal(const QStringList& paths) {
    if (paths.isEmpty()) return;
    if (!bus_.isConnected()) {
        openFolders(paths);
        return;
    }
    QStringList uris;
    uris.reserve(paths.size());
    for (const QString& path : paths) uris << pathURL(absolute(path)).toString(QUrl::FullyEncoded);
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(fileManagerService),
                                                       QString::fromLatin1(fileManagerPath),
                                                       QString::fromLatin1(fileManagerService),
                                                       QStringLiteral("ShowItems"));
    call << uris << QString();
    // Asynchronous: a file manager being started must not freeze the window.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, fileManagerTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, paths](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        if (finished->isError()) {
            openFolders(paths);
            return;
        }
        emit revealHandled();
    });
}

void SystemFileOpener::openFolders(const QStringList& paths) {
    QStringList folders;
    for (const QString& path : paths) {
        const QString folder = QFileInfo(absolute(path)).absolutePath();
        if (!folders.contains(folder)) folders << folder;
    }
    for (const QString& folder : folders) QDesktopServices::openUrl(pathURL(folder));
    emit revealHandled();
}

}  // namespace nemora
