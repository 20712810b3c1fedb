#pragma once

#include "Core/Utilities/Cancellation.h"
#include "Core/Utilities/Clock.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <atomic>
#include <memory>

class QSocketNotifier;

namespace nemora {

// Watches the whole folder of one repository with inotify, one watch per
// folder, and reports the relevant changed paths (relative to the root) in
// batches: the first change of a burst opens a batch that is delivered
// `latency` later. Lives on the GUI thread.
class RepositoryWatcher final : public QObject {
    Q_OBJECT
public:
    static constexpr Clock::Duration defaultLatency{500};

    RepositoryWatcher(QString rootPath, Clock& clock, Clock::Duration latency = defaultLatency,
                      QObject* parent = nullptr);
    ~RepositoryWatcher() override;

    // Walks the tree off the GUI thread, placing the watches, and returns
    // once they are in place. Does nothing while watching; a folder that
    // cannot be watched at all leaves the watcher silent.
    QCoro::Task<void> start();
    void stop();

    bool isWatching() const { return notifier_ != nullptr; }
    std::size_t watchCount() const { return directories_.size(); }

    // Decodes raw inotify records as read from the descriptor; the
    // descriptor's reader and tests that craft records both come here.
    void processEventBuffer(const QByteArray& buffer);

signals:
    // `everything` is set after the kernel dropped events (its queue
    // overflowed): anything may have changed. Never emitted empty.
    void repositoryChanged(const QSet<QString>& relativePaths, bool everything);

private:
    void readEvents();
    void addChangedPath(const QString& relativePath);
    void watchNewDirectory(const QString& relativePath);
    void scheduleDelivery();
    void deliver();

    QString rootPath_;
    Clock& clock_;
    Clock::Duration latency_;
    int descriptor_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    std::shared_ptr<std::atomic<bool>> walkCancelled_;
    QHash<int, QString> directories_;  // watch descriptor -> folder relative to the root ("" is the root)
    bool limitLogged_ = false;

    QSet<QString> pendingPaths_;
    bool pendingEverything_ = false;
    CancellationToken pendingDelivery_;
    bool deliveryScheduled_ = false;
};

}  // namespace nemora
