#pragma once

#include "Core/Domain/RefOperation.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nemora {

// The ref operations running in one open repository, in the order they
// began, so the views can show progress on branch and tag rows and the same
// operation never runs twice at once. Lives on the GUI thread.
class RefOperationTracker : public QObject {
    Q_OBJECT

public:
    using Operation = std::function<QCoro::Task<void>()>;

    explicit RefOperationTracker(QObject* parent = nullptr);

    const std::vector<RefOperation>& operations() const { return operations_; }

    // Some entry has exactly this kind, running or reloading.
    bool isRunning(const RefOperation::Kind& kind) const;

    // Runs `body`, then `reload`, listed under (kind, refName) meanwhile.
    // Refuses a duplicate, running nothing and returning false: any push
    // while a push runs, any pull while a pull runs, and otherwise the same
    // kind with the same name. True when both succeeded; a failure of either
    // is rethrown (the reload does not run after a failed body). The entry is
    // gone on every way out.
    QCoro::Task<bool> perform(RefOperation::Kind kind, std::optional<std::string> refName, Operation body,
                              Operation reload = {});

signals:
    void operationsChanged();

private:
    void markDone(const RefOperation::Kind& kind, const std::optional<std::string>& refName);
    void remove(const RefOperation::Kind& kind, const std::optional<std::string>& refName);

    std::vector<RefOperation> operations_;
};

}  // namespace nemora
