#include "Core/Git/RepositoryWatcher.h"

#include "Core/Git/RepositoryWatchEventFilter.h"
#include "Core/Utilities/LifetimeGuard.h"

#include <QCoroFuture>
#include <QFile>
#include <QSocketNotifier>
#include <QtConcurrent/QtConcurrentRun>
#include <QtGlobal>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <vector>

namespace nemora {

namespace {

constexpr std::uint32_t watchMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                    IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
                                    IN_DONT_FOLLOW | IN_EXCL_UNLINK;

QString joined(const QString& folder, const QString& name) {
    return folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
}

struct WalkResult {
    QHash<int, QString> directories;
    QStringList entries;  // every file and folder found below the start, relative to the root
    bool limitReached = false;
};

// Watches `relativeFolder` and every folder below it that is not ignored.
// Symbolic links are never followed. Runs on any thread: inotify descriptors
// may be shared.
void walk(int descriptor, const QString& rootPath, const QString& relativeFolder, bool collectEntries,
          const std::atomic<bool>* cancelled, WalkResult& result) {
    std::vector<QString> pending{relativeFolder};
    while (!pending.empty() && !(cancelled && *cancelled)) {
        const QString folder = std::move(pending.back());
        pending.pop_back();
        const QByteArray absolute =
            QFile::encodeName(folder.isEmpty() ? rootPath : rootPath + QLatin1Char('/') + folder);
        const int watch = inotify_add_watch(descriptor, absolute.constData(), watchMask);
        if (watch < 0) {
            // ENOSPC: the per-user watch limit. Keep what is watched.
            if (errno == ENOSPC) {
                result.limitReached = true;
                return;
            }
            continue;  // gone meanwhile, or unreadable
        }
        result.directories.insert(watch, folder);
        DIR* directory = opendir(absolute.constData());
        if (!directory) continue;
        while (const dirent* entry = readdir(directory)) {
            const char* name = entry->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
            const QString child = joined(folder, QFile::decodeName(name));
            bool isDirectory = entry->d_type == DT_DIR;
            if (entry->d_type == DT_UNKNOWN) {
                struct stat info {};
                const QByteArray childPath = absolute + '/' + name;
                isDirectory = lstat(childPath.constData(), &info) == 0 && S_ISDIR(info.st_mode);
            }
            if (collectEntries) result.entries.append(child);
            if (isDirectory && !RepositoryWatchEventFilter::isIgnoredDirectory(child)) pending.push_back(child);
        }
        closedir(directory);
    }
}

}  // namespace

RepositoryWatcher::RepositoryWatcher(QString rootPath, Clock& clock, Clock::Duration latency, QObject* parent)
    : QObject(parent), rootPath_(std::move(rootPath)), clock_(clock), latency_(latency) {
    while (rootPath_.size() > 1 && rootPath_.endsWith(QLatin1Char('/'))) rootPath_.chop(1);
}

RepositoryWatcher::~RepositoryWatcher() { stop(); }

QCoro::Task<void> RepositoryWatcher::start() {
    if (descriptor_ >= 0) co_return;
    const int descriptor = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (descriptor < 0) {
        qWarning("Repository watcher: inotify unavailable (%s); outside changes are not followed",
                 std::strerror(errno));
        co_return;
    }
    descriptor_ = descriptor;
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    walkCancelled_ = cancelled;

    LifetimeGuard guard(this);
    const QString root = rootPath_;
    auto future = QtConcurrent::run([descriptor, root, cancelled] {
        WalkResult result;
        walk(descriptor, root, QString(), false, cancelled.get(), result);
        return result;
    });
    WalkResult result = co_await std::move(future);
    // Stopped or destroyed meanwhile: the walk still used the descriptor,
    // so stop() left closing it to us.
    if (!guard.isAlive() || *cancelled) {
        ::close(descriptor);
        co_return;
    }
    walkCancelled_.reset();

    directories_ = std::move(result.directories);
    if (result.limitReached && !limitLogged_) {
        limitLogged_ = true;
        qWarning("Repository watcher: inotify watch limit reached after %lld folders; changes in the rest of %s "
                 "are not followed",
                 static_cast<long long>(directories_.size()), qPrintable(rootPath_));
    }
    notifier_ = new QSocketNotifier(descriptor_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &RepositoryWatcher::readEvents);
    // Changes made during the walk sit in the kernel queue; read them now.
    readEvents();
}

void RepositoryWatcher::stop() {
    delete notifier_;
    notifier_ = nullptr;
    if (walkCancelled_) {
        *walkCancelled_ = true;  // start() closes the descriptor once the walk is over
        walkCancelled_.reset();
    } else if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
    descriptor_ = -1;
    directories_.clear();
    pendingDelivery_.cancel();
    deliveryScheduled_ = false;
    pendingPaths_.clear();
    pendingEverything_ = false;
}

void RepositoryWatcher::readEvents() {
    if (descriptor_ < 0) return;
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t length = ::read(descriptor_, buffer, sizeof buffer);
        if (length <= 0) return;  // EAGAIN: drained
        processEventBuffer(QByteArray(buffer, static_cast<qsizetype>(length)));
    }
}

void RepositoryWatcher::processEventBuffer(const QByteArray& buffer) {
    qsizetype offset = 0;
    while (offset + static_cast<qsizetype>(sizeof(inotify_event)) <= buffer.size()) {
        inotify_event header{};
        std::memcpy(&header, buffer.constData() + offset, sizeof header);
        const char* nameStart = buffer.constData() + offset + sizeof(inotify_event);
        offset += static_cast<qsizetype>(sizeof(inotify_event) + header.len);
        if (offset > buffer.size()) return;
        const QString name = header.len > 0 ? QFile::decodeName(QByteArray(nameStart, qstrnlen(nameStart, header.len)))
                                            : QString();

        if (header.mask & IN_Q_OVERFLOW) {
            pendingEverything_ = true;
            scheduleDelivery();
            continue;
        }
        const auto folder = directories_.constFind(header.wd);
        if (folder == directories_.cend()) continue;
        const QString folderPath = *folder;
        if (header.mask & IN_IGNORED) {
            directories_.remove(header.wd);
            continue;
        }
        if (name.isEmpty()) continue;  // the folder itself; its parent reports it by name
        const QString path = joined(folderPath, name);
        addChangedPath(path);
        if ((header.mask & IN_ISDIR) && (header.mask & (IN_CREATE | IN_MOVED_TO))) watchNewDirectory(path);
    }
}

void RepositoryWatcher::watchNewDirectory(const QString& relativePath) {
    if (descriptor_ < 0 || RepositoryWatchEventFilter::isIgnoredDirectory(relativePath)) return;
    // Whatever appeared before the watch was in place raises no event of its
    // own: report what the folder already holds.
    WalkResult result;
    walk(descriptor_, rootPath_, relativePath, true, nullptr, result);
    for (auto it = result.directories.cbegin(); it != result.directories.cend(); ++it) {
        directories_.insert(it.key(), it.value());
    }
    for (const auto& entry : std::as_const(result.entries)) addChangedPath(entry);
    if (result.limitReached && !limitLogged_) {
        limitLogged_ = true;
        qWarning("Repository watcher: inotify watch limit reached; new folders of %s are not followed",
                 qPrintable(rootPath_));
    }
}

void RepositoryWatcher::addChangedPath(const QString& relativePath) {
    if (!RepositoryWatchEventFilter::isRelevant(relativePath)) return;
    pendingPaths_.insert(relativePath);
    scheduleDelivery();
}

void RepositoryWatcher::scheduleDelivery() {
    if (deliveryScheduled_) return;
    deliveryScheduled_ = true;
    pendingDelivery_ = clock_.singleShot(latency_, this, [this] { deliver(); });
}

void RepositoryWatcher::deliver() {
    deliveryScheduled_ = false;
    QSet<QString> paths = std::exchange(pendingPaths_, {});
    const bool everything = std::exchange(pendingEverything_, false);
    if (paths.isEmpty() && !everything) return;
    emit repositoryChanged(paths, everything);
}

}  // namespace nemora
