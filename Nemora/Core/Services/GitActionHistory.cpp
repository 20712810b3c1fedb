/*
 * Replays recorded git actions by moving records between two stacks. undo and redo both go through
 * replay, which takes the newest record, awaits its operation and then files the record according
 * to the outcome. isPerformingUndoRedo_ stays true during the await, which is how recorders tell a
 * replay from a new action.
 */
#include "Core/Services/GitActionHistory.h"

#include "Core/Utilities/Observable.h"

#include "Core/Utilities/LifetimeGuard.h"

#include <exception>

namespace nemora {

GitActionHistory::GitActionHistory(QObject* parent) : QObject(parent) {}

std::optional<QString> GitActionHistory::undoActionName() const {
    if (undoStack_.isEmpty()) return std::nullopt;
    return undoStack_.last().name;
}

std::optional<QString> GitActionHistory::redoActionName() const {
    if (redoStack_.isEmpty()) return std::nullopt;
    return redoStack_.last().name;
}

void GitActionHistory::setPerformingUndoRedo(bool performing) {
    if (assignIfChanged(isPerformingUndoRedo_, performing)) emit isPerformingUndoRedoChanged();
}

void GitActionHistory::record(GitActionRecord record) {
    undoStack_.append(std::move(record));
    emit undoStackChanged();
    // A new action cuts off the undone ones: after undoing B, recording C drops B from the redo
    // stack.
    if (!redoStack_.isEmpty()) {
        redoStack_.clear();
        emit redoStackChanged();
    }
}

QCoro::Task<void> GitActionHistory::undo(RepositoryContext& context) {
    return replay(Direction::undo, context);
}

QCoro::Task<void> GitActionHistory::redo(RepositoryContext& context) {
    return replay(Direction::redo, context);
}

// The stack is recognised by its address, so callers must pass the member itself, not a copy.
void GitActionHistory::emitStackChanged(const QList<GitActionRecord>& stack) {
    if (&stack == &undoStack_) {
        emit undoStackChanged();
    } else {
        emit redoStackChanged();
    }
}

// The context is held by reference across the suspension, so it must outlive the returned task.
QCoro::Task<void> GitActionHistory::replay(Direction direction, RepositoryContext& context) {
    const bool undoing = direction == Direction::undo;
    QList<GitActionRecord>& from = undoing ? undoStack_ : redoStack_;
    QList<GitActionRecord>& to = undoing ? redoStack_ : undoStack_;
    if (from.isEmpty()) co_return;
    // Moved into the coroutine's own frame, so the operation and its captures survive even if this
    // history is destroyed during the await.
    GitActionRecord record = from.takeLast();
    emitStackChanged(from);
    const GitActionRecord::Operation& operation = undoing ? record.undoOperation : record.redoOperation;
    if (!operation) co_return;
    setPerformingUndoRedo(true);

    // The repository may be closed (and this history destroyed) while git runs.
    LifetimeGuard guard(this);
    std::exception_ptr failure;
    try {
        co_await operation(context);
    } catch (...) {
        failure = std::current_exception();
    }
    // From here on a dead guard means that from, to and the members are gone, so only locals may
    // be used. The error still reaches the caller.
    if (!guard) {
        if (failure) std::rethrow_exception(failure);
        co_return;
    }
    // A failed record returns where it came from; a replayed one crosses over
    // when it can be replayed back (an undone action without a redo cannot).
    const bool canGoBack = static_cast<bool>(undoing ? record.redoOperation : record.undoOperation);
    if (failure) {
        from.append(std::move(record));
        emitStackChanged(from);
    } else if (canGoBack) {
        to.append(std::move(record));
        emitStackChanged(to);
    }
    // Cleared before the rethrow, which would otherwise leave the flag set after a failure.
    setPerformingUndoRedo(false);
    if (failure) std::rethrow_exception(failure);
}

}  // namespace nemora
