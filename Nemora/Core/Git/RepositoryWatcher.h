#pragma once

#include "Core/Utilities/Cancellation.h"
#include "Core/Utilities/Clock.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace nemora {

// Watches the whole folder of one repository with inotify, one watch per
// folder, and reports the relevant changed paths (relative to the root) in
// batches: the first change of a burst opens a batch that is delivered
// `latency` later. The root and the reported paths are names as pathText
// gives them, so a name that is not UTF-8 keeps its bytes. Lives on the GUI
// thread.
class RepositoryWatcher final : public QObject {
    Q_OBJECT
public:
    static constexpr Clock::Duration defaultLatency{500};

    RepositoryWatcher(QString rootPath, Clock& clock, Clock::Duration latency = defaultLatency,
                      QObject* parent = nullptr);
    ~RepositoryWatcher() override;

    // The repository's git folder where git is told it, not finding it from
    // the root (core.worktree elsewhere): watched as the root's ".git" is.
    // Set before start().
    void setGitFolder(QString gitFolder) { gitFolder_ = std::move(gitFolder); }

    // Walks the tree off the GUI thread, placing the watches, and returns
    // once they are in place. Does nothing while watching; a folder that
    // cannot be watched at all leaves the watcher silent.
    QCoro::Task<void> start();
    void stop();

    // Decodes raw inotify records as read from the descriptor; the
    // descriptor's reader and tests that craft records both come here.
    void processEventBuffer(const QByteArray& buffer);

signals:
    // `everything` is set after the kernel dropped events (its queue
    // overflowed): anything may have changed. Never emitted empty.
    void repositoryChanged(const QSet<QString>& relativePaths, bool everything);
    // The watched folder itself was deleted or moved away (renamed): its
    // path no longer leads to the repository. Emitted at once, not batched.
    void rootGone();

private:
    // The inotify descriptor, closed when its last user is done: walks still
    // running on the pool keep it open after stop().
    struct Instance;
    // A folder watched under a name of the tree's: the root itself (""), or,
    // for a linked work tree or a submodule, whose ".git" is a file naming
    // its git folder elsewhere, that folder as ".git" and the parts of the
    // common git folder it shares (refs, packed-refs, the reflogs) under
    // ".git/...", so that they are reported as a plain ".git" is.
    struct Mount {
        QString absolute;
        QString relative;
        bool recursive = true;
        QString onlyName;  // when set, the one entry of the folder reported
    };
    // An event of a folder whose walk has not reported back yet.
    struct DeferredEvent {
        int watch;
        std::uint32_t mask;
        QString name;
    };

    void readEvents();
    void handleEvent(int watch, std::uint32_t mask, const QString& name);
    void addChangedPath(const QString& relativePath);
    void watchNewDirectory(int mount, const QString& relativePath);
    void rewalkEverything();
    void walkInBackground(int mount, const QString& relativeFolder, bool reportEntries, bool rewalk);
    QCoro::Task<void> runWalk(std::shared_ptr<Instance> instance, int mount, QString relativeFolder,
                              bool reportEntries, bool rewalk);
    static std::vector<Mount> mountsOf(const QString& rootPath, const QString& gitFolder);
    void noteLimitReached();
    void scheduleDelivery();
    void deliver();

    QString rootPath_;
    QString gitFolder_;
    Clock& clock_;
    Clock::Duration latency_;
    std::shared_ptr<Instance> instance_;
    QSocketNotifier* notifier_ = nullptr;
    std::vector<Mount> mounts_;        // the root first
    QHash<int, QString> directories_;  // watch descriptor -> folder relative to the root ("" is the root)
    QHash<int, int> watchMounts_;      // watch descriptor -> its mount, where not the root
    bool limitLogged_ = false;

    int walksInFlight_ = 0;
    int rewalksRunning_ = 0;
    bool rewalkAgain_ = false;
    std::vector<DeferredEvent> deferred_;

    QSet<QString> pendingPaths_;
    bool pendingEverything_ = false;
    base::CancellationToken pendingDelivery_;
    bool deliveryScheduled_ = false;
    bool deliveryDue_ = false;  // the latency passed while walks were running
};

}  // namespace nemora
