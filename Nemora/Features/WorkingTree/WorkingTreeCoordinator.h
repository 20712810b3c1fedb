#pragma once

#include "Core/Utilities/SerialEventProcessor.h"
#include "Features/WorkingTree/WorkingTreeEventHandling.h"

#include <kelvane/GitRepository/GitEvent.h>
#include <kelvane/Protocols/GitRepositoryProtocol.h>

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace nemora {

class GitEventBridge;
class RepositoryContext;

// Keeps the working-tree panel current from the engine's events: staging
// reloads and moves the row selection to the row that took the file's place,
// discards reload and recount, bulk changes, commits and stashes clear the
// selection. The work of one event runs to its end, reloads included, before
// the next event's starts, in the engine's order. The handler is watched, not
// owned: once it is gone, queued work does nothing. GUI thread.
class WorkingTreeCoordinator final : public QObject {
    Q_OBJECT

public:
    WorkingTreeCoordinator(RepositoryContext& context, WorkingTreeEventHandling* handler, QObject* parent = nullptr);
    // Ends the subscription and drops the queued work.
    ~WorkingTreeCoordinator() override;

    // Reads the engine's events from now on. Once.
    void start();

    // Work is running or queued.
    bool isBusy() const { return processor_.isDraining(); }

signals:
    // Every event read from the engine, after its work was queued (or it was
    // ignored).
    void eventRead(const kelvane::GitEvent& event);

private:
    enum class SourceList { unstaged, staged };
    using Handler = QPointer<WorkingTreeEventHandling>;
    using Work = std::function<QCoro::Task<void>(Handler)>;

    void handle(const kelvane::GitEvent& event);
    void send(Work work);

    static QCoro::Task<void> run(Handler handler, Work work);
    static QCoro::Task<void> reloadAndSelectNext(std::string path, SourceList list, Handler handler);
    static QCoro::Task<void> reloadThen(Handler handler, bool refreshLineStats, bool clearSelection);

    std::shared_ptr<kelvane::GitRepositoryProtocol> repository_;
    Handler handler_;
    std::unique_ptr<GitEventBridge> subscription_;
    SerialEventProcessor<Work> processor_;
};

}  // namespace nemora
