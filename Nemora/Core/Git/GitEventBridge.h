#pragma once

#include <kelvane/Extensions/AsyncStream.h>
#include <kelvane/GitRepository/GitEvent.h>

#include <QObject>

#include <memory>
#include <thread>

namespace nemora {

// Reads a repository's event stream on a thread of its own and emits each
// event on the GUI thread, in the order the engine sent them. Events that
// arrive together are delivered in one event-loop turn. After stop() or
// destruction nothing more is emitted; both return at once, also during a
// burst. When the stream ends by itself (the repository went away),
// `finished` is emitted once, after the last event.
class GitEventBridge : public QObject {
    Q_OBJECT

public:
    explicit GitEventBridge(kelvane::AsyncStream<kelvane::GitEvent> events, QObject* parent = nullptr);
    ~GitEventBridge() override;

    void stop();
    bool isRunning() const;

signals:
    void eventReceived(const kelvane::GitEvent& event);
    void finished();

private:
    struct Shared;

    void deliverPending();

    std::shared_ptr<Shared> shared_;
    std::thread reader_;
    bool stopped_ = false;
    bool finishedReported_ = false;
};

}  // namespace nemora
