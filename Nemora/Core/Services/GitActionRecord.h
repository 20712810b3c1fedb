#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>

namespace nemora {

class RepositoryContext;

// One undoable git action. The operations run on the GUI thread and may
// suspend while git runs; the history keeps the record (and so whatever the
// operations captured) alive while one of them runs. Capture by value.
struct GitActionRecord {
    using Operation = std::function<QCoro::Task<void>(RepositoryContext&)>;

    QString name;               // already localised, e.g. Localized("gitAction.createTag", tag)
    Operation undoOperation;    // reverses the action
    Operation redoOperation;    // performs it again; empty when it can only be undone
};

// An operation of `manager` (a QObject), which the history may outlive: once
// the manager is gone the operation does nothing. `step` is given the
// manager; whatever it awaits checks the manager's lifetime itself.
//
//   record.undoOperation = weakly(this, [tag](RefManager& refs) { return refs.removeTag(tag); });
template <typename Manager, typename Step>
GitActionRecord::Operation weakly(Manager* manager, Step step) {
    return [manager = QPointer<Manager>(manager), step = std::move(step)](RepositoryContext&) -> QCoro::Task<void> {
        if (!manager) co_return;
        co_await step(*manager);
    };
}

}  // namespace nemora
