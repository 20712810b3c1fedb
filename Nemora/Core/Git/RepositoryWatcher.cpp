#include "Core/Git/RepositoryWatcher.h"

#include "Core/Git/RepositoryWatchEventFilter.h"
#include "Core/Utilities/BlockingCall.h"
#include "Core/Utilities/DetachedTask.h"
#include "Core/Utilities/LifetimeGuard.h"
#include "Core/Utilities/PathText.h"

#include <kelvane/GitRepository/GitRepository.h>
#include <base/FileDescriptor.h>
#include <base/WholeFile.h>

#include <QSocketNotifier>
#include <QtGlobal>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <string_view>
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
    int mount = 0;
    QStringList entries;  // every file and folder found below the start, relative to the root
    bool limitReached = false;
};

// The repository's own ".git" at the top, which git follows when it is a
// link to the git folder: its changes must be seen like those of a real one.
bool isTopGitFolder(const QString& folder) { return folder == QLatin1String(".git"); }

// Watches `relativeFolder` and every folder below it that is not ignored,
// the folder `relativeFolder` names inside the mount (`rootPath` is where the
// mount's name `mountName` lies; one folder only unless `recursive`).
// Symbolic links are never followed, but for the top ".git". Runs on any
// thread: inotify descriptors may be shared. A folder watched already keeps
// its watch descriptor.
void walk(int descriptor, const QString& rootPath, const QString& mountName, bool recursive,
          const QString& relativeFolder, bool collectEntries, const std::atomic<bool>* cancelled, WalkResult& result) {
    std::vector<QString> pending{relativeFolder};
    while (!pending.empty() && !(cancelled && *cancelled)) {
        const QString folder = std::move(pending.back());
        pending.pop_back();
        // Names go by their bytes (pathText): a folder whose name is not
        // UTF-8 would otherwise be looked for under another name.
        QString inside = folder.mid(mountName.size());
        if (!inside.isEmpty() && !inside.startsWith(QLatin1Char('/'))) inside.prepend(QLatin1Char('/'));
        const QByteArray absolute = QByteArray::fromStdString(pathBytes(rootPath + inside));
        const std::uint32_t mask = isTopGitFolder(folder) ? watchMask & ~IN_DONT_FOLLOW : watchMask;
        const int watch = inotify_add_watch(descriptor, absolute.constData(), mask);
        if (watch < 0) {
            // ENOSPC: the per-user watch limit. Keep what is watched.
            if (errno == ENOSPC) {
                result.limitReached = true;
                return;
            }
            continue;  // gone meanwhile, or unreadable
        }
        result.directories.insert(watch, folder);
        if (!recursive && !collectEntries) continue;
        DIR* directory = opendir(absolute.constData());
        if (!directory) continue;
        while (const dirent* entry = readdir(directory)) {
            const char* name = entry->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
            const QString child = joined(folder, pathText(name));
            bool isDirectory = entry->d_type == DT_DIR;
            if (entry->d_type == DT_UNKNOWN || (entry->d_type == DT_LNK && isTopGitFolder(child))) {
                struct stat info {};
                const QByteArray childPath = absolute + '/' + name;
                const int found = isTopGitFolder(child) ? stat(childPath.constData(), &info)
                                                        : lstat(childPath.constData(), &info);
                isDirectory = found == 0 && S_ISDIR(info.st_mode);
            }
            if (collectEntries) result.entries.append(child);
            if (recursive && isDirectory && !RepositoryWatchEventFilter::isIgnoredDirectory(child)) {
                pending.push_back(child);
            }
        }
        closedir(directory);
    }
}

// Events queued for folders whose walk is still running; past this, they
// count as lost.
constexpr std::size_t maxDeferredEvents = 16384;

}  // namespace

struct RepositoryWatcher::Instance {
    explicit Instance(int descriptor) : owner(descriptor), descriptor(descriptor) {}

    const base::FileDescriptor owner;
    const int descriptor;
    std::atomic<bool> stopped{false};
};

namespace {

QCoro::Task<WalkResult> walkOffThread(std::shared_ptr<const void> keepOpen, int descriptor,
                                      const std::atomic<bool>* stopped, QString rootPath, QString mountName,
                                      bool recursive, QString relativeFolder, bool collectEntries) {
    auto walking = runBlocking([keepOpen, descriptor, stopped, rootPath, mountName, recursive, relativeFolder,
                                collectEntries] {
        WalkResult result;
        walk(descriptor, rootPath, mountName, recursive, relativeFolder, collectEntries, stopped, result);
        return result;
    });
    co_return co_await std::move(walking);
}

// A small file of the git folder, trimmed; empty when unreadable.
QString firstLineOf(const std::filesystem::path& file) {
    std::optional<base::WholeFile> contents;
    try {
        contents = base::WholeFile::read(file, base::WholeFile::Link::follow);
    } catch (const std::exception&) {
        return {};
    }
    if (!contents) return {};
    std::string line = contents->bytes.substr(0, contents->bytes.find('\n'));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return pathText(line);
}

}  // namespace

RepositoryWatcher::RepositoryWatcher(QString rootPath, Clock& clock, Clock::Duration latency, QObject* parent)
    : QObject(parent), rootPath_(std::move(rootPath)), clock_(clock), latency_(latency) {
    while (rootPath_.size() > 1 && rootPath_.endsWith(QLatin1Char('/'))) rootPath_.chop(1);
}

RepositoryWatcher::~RepositoryWatcher() { stop(); }

std::vector<RepositoryWatcher::Mount> RepositoryWatcher::mountsOf(const QString& rootPath, const QString& givenGitFolder) {
    std::vector<Mount> mounts{Mount{rootPath, QString(), true, QString()}};
    const std::filesystem::path root = pathBytes(rootPath);
    const std::filesystem::path gitFolder =
        givenGitFolder.isEmpty() ? kelvane::GitRepository::gitDirectory(root)
                                  : std::filesystem::path(pathBytes(givenGitFolder));
    // A ".git" folder (or a link to one) is walked with the tree.
    if (gitFolder == root / ".git") return mounts;
    const QString gitText = pathText(gitFolder.string());
    mounts.push_back(Mount{gitText, QStringLiteral(".git"), true, QString()});
    // A linked work tree shares refs, packed refs and the stash with the
    // main one: only those parts of the common folder are watched, not its
    // index or HEAD, which are the main work tree's.
    const QString common = firstLineOf(gitFolder / "commondir");
    if (common.isEmpty()) return mounts;
    std::filesystem::path commonFolder = pathBytes(common);
    if (commonFolder.is_relative()) commonFolder = gitFolder / commonFolder;
    const QString commonText = pathText(commonFolder.lexically_normal().string());
    QString commonRoot = commonText;
    while (commonRoot.size() > 1 && commonRoot.endsWith(QLatin1Char('/'))) commonRoot.chop(1);
    mounts.push_back(Mount{commonRoot, QStringLiteral(".git"), false, QStringLiteral("packed-refs")});
    mounts.push_back(Mount{commonRoot + QStringLiteral("/refs"), QStringLiteral(".git/refs"), true, QString()});
    mounts.push_back(
        Mount{commonRoot + QStringLiteral("/logs/refs"), QStringLiteral(".git/logs/refs"), true, QString()});
    return mounts;
}

QCoro::Task<void> RepositoryWatcher::start() {
    if (instance_) co_return;
    const int descriptor = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (descriptor < 0) {
        qWarning("Repository watcher: inotify unavailable (%s); outside changes are not followed",
                 std::strerror(errno));
        co_return;
    }
    auto instance = std::make_shared<Instance>(descriptor);
    instance_ = instance;
    mounts_ = mountsOf(rootPath_, gitFolder_);

    LifetimeGuard guard(this);
    directories_.clear();
    watchMounts_.clear();
    for (int mount = 0; mount < static_cast<int>(mounts_.size()); ++mount) {
        const Mount where = mounts_[static_cast<std::size_t>(mount)];
        auto walking = walkOffThread(instance, descriptor, &instance->stopped, where.absolute, where.relative,
                                     where.recursive, where.relative, false);
        WalkResult result = co_await std::move(walking);
        if (!guard.isAlive() || instance_ != instance) co_return;  // stopped meanwhile
        for (auto it = result.directories.cbegin(); it != result.directories.cend(); ++it) {
            directories_.insert(it.key(), it.value());
            if (mount != 0) watchMounts_.insert(it.key(), mount);
        }
        if (result.limitReached) noteLimitReached();
    }
    notifier_ = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &RepositoryWatcher::readEvents);
    // Changes made during the walk sit in the kernel queue; read them now.
    readEvents();
}

void RepositoryWatcher::stop() {
    delete notifier_;
    notifier_ = nullptr;
    if (instance_) {
        instance_->stopped = true;  // running walks end early and report nothing
        instance_.reset();
    }
    directories_.clear();
    watchMounts_.clear();
    walksInFlight_ = 0;
    rewalksRunning_ = 0;
    rewalkAgain_ = false;
    deferred_.clear();
    pendingDelivery_.cancel();
    deliveryScheduled_ = false;
    deliveryDue_ = false;
    pendingPaths_.clear();
    pendingEverything_ = false;
}

void RepositoryWatcher::readEvents() {
    if (!instance_) return;
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t length = ::read(instance_->descriptor, buffer, sizeof buffer);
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
        const QString name =
            header.len > 0 ? pathText(std::string_view(nameStart, qstrnlen(nameStart, header.len))) : QString();
        handleEvent(header.wd, header.mask, name);
    }
}

void RepositoryWatcher::handleEvent(int watch, std::uint32_t mask, const QString& name) {
    if (mask & IN_Q_OVERFLOW) {
        pendingEverything_ = true;
        scheduleDelivery();
        // Folders made while events were lost have no watch yet.
        rewalkEverything();
        return;
    }
    const auto folder = directories_.constFind(watch);
    if (folder == directories_.cend()) {
        // A folder added by a walk that has not reported back: its events
        // count once its watch descriptor is known.
        if (walksInFlight_ > 0) {
            if (deferred_.size() < maxDeferredEvents) {
                deferred_.push_back(DeferredEvent{watch, mask, name});
            } else {
                pendingEverything_ = true;
                scheduleDelivery();
            }
        }
        return;
    }
    const QString folderPath = *folder;
    const int mount = watchMounts_.value(watch, 0);
    if (mount == 0 && folderPath.isEmpty() && (mask & (IN_DELETE_SELF | IN_MOVE_SELF))) {
        emit rootGone();
        return;
    }
    if (mask & IN_IGNORED) {
        directories_.remove(watch);
        watchMounts_.remove(watch);
        return;
    }
    if (name.isEmpty()) return;  // the folder itself; its parent reports it by name
    const Mount& where = mounts_[static_cast<std::size_t>(mount)];
    if (!where.onlyName.isEmpty() && name != where.onlyName) return;
    const QString path = joined(folderPath, name);
    addChangedPath(path);
    if (where.recursive && (mask & IN_ISDIR) && (mask & (IN_CREATE | IN_MOVED_TO))) watchNewDirectory(mount, path);
}

void RepositoryWatcher::watchNewDirectory(int mount, const QString& relativePath) {
    if (!instance_ || RepositoryWatchEventFilter::isIgnoredDirectory(relativePath)) return;
    // Whatever appeared before the watch was in place raises no event of its
    // own: the walk reports what the folder already holds.
    walkInBackground(mount, relativePath, true, false);
}

void RepositoryWatcher::rewalkEverything() {
    if (!instance_) return;
    if (rewalksRunning_ > 0) {
        rewalkAgain_ = true;
        return;
    }
    for (int mount = 0; mount < static_cast<int>(mounts_.size()); ++mount) {
        ++rewalksRunning_;
        walkInBackground(mount, mounts_[static_cast<std::size_t>(mount)].relative, false, true);
    }
}

void RepositoryWatcher::walkInBackground(int mount, const QString& relativeFolder, bool reportEntries, bool rewalk) {
    ++walksInFlight_;
    startDetached(runWalk(instance_, mount, relativeFolder, reportEntries, rewalk), logUnexpectedFailure);
}

QCoro::Task<void> RepositoryWatcher::runWalk(std::shared_ptr<Instance> instance, int mount, QString relativeFolder,
                                             bool reportEntries, bool rewalk) {
    LifetimeGuard guard(this);
    WalkResult result;
    bool failed = false;
    const Mount where = mounts_[static_cast<std::size_t>(mount)];
    try {
        auto walking = walkOffThread(instance, instance->descriptor, &instance->stopped, where.absolute,
                                     where.relative, where.recursive, relativeFolder, reportEntries);
        result = co_await std::move(walking);
    } catch (...) {
        failed = true;
    }
    if (!guard.isAlive() || instance_ != instance) co_return;  // stopped meanwhile

    --walksInFlight_;
    // A folder watched twice keeps its descriptor; the newer path wins (a
    // folder renamed meanwhile).
    for (auto it = result.directories.cbegin(); it != result.directories.cend(); ++it) {
        directories_.insert(it.key(), it.value());
        if (mount != 0) {
            watchMounts_.insert(it.key(), mount);
        } else {
            watchMounts_.remove(it.key());
        }
    }
    for (const auto& entry : std::as_const(result.entries)) {
        if (where.onlyName.isEmpty() || entry == joined(where.relative, where.onlyName)) addChangedPath(entry);
    }
    if (result.limitReached) noteLimitReached();
    if (failed) {
        qWarning("Repository watcher: walking %s failed; reporting everything as changed",
                 qPrintable(joined(rootPath_, relativeFolder)));
        pendingEverything_ = true;
        scheduleDelivery();
    }
    if (rewalk && --rewalksRunning_ == 0 && std::exchange(rewalkAgain_, false)) rewalkEverything();

    auto deferred = std::exchange(deferred_, {});
    for (const auto& event : deferred) handleEvent(event.watch, event.mask, event.name);
    if (walksInFlight_ == 0 && deliveryDue_) deliver();
}

void RepositoryWatcher::noteLimitReached() {
    if (limitLogged_) return;
    limitLogged_ = true;
    qWarning("Repository watcher: inotify watch limit reached after %lld folders; changes in the rest of %s "
             "are not followed",
             static_cast<long long>(directories_.size()), qPrintable(rootPath_));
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
    pendingDelivery_.cancel();
    deliveryScheduled_ = false;
    // What the running walks find belongs in this batch: one report, not two.
    if (walksInFlight_ > 0) {
        deliveryDue_ = true;
        return;
    }
    deliveryDue_ = false;
    QSet<QString> paths = std::exchange(pendingPaths_, {});
    const bool everything = std::exchange(pendingEverything_, false);
    if (paths.isEmpty() && !everything) return;
    emit repositoryChanged(paths, everything);
}

}  // namespace nemora
