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
    if (!redoStack_.isEmpty()) {
        redoStack_.clear();
        emit redoStackChanged();
    }
}

QCoro::Task<void> GitActionHistory::undo(RepositoryContext& context) {
    if (undoStack_.isEmpty()) co_return;
    GitActionRecord record = undoStack_.takeLast();
    emit undoStackChanged();
    setPerformingUndoRedo(true);

    // The repository may be closed (and this history destroyed) while git runs.
    LifetimeGuard guard(this);
    std::exception_ptr failure;
    try {
        co_await record.undoOperation(context);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard) {
        if (failure) std::rethrow_exception(failure);
        co_return;
    }
    if (failure) {
        undoStack_.append(std::move(record));
        emit undoStackChanged();
    } else if (record.redoOperation) {
        redoStack_.append(std::move(record));
        emit redoStackChanged();
    }
    setPerformingUndoRedo(false);
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> GitActionHistory::redo(RepositoryContext& context) {
    if (redoStack_.isEmpty()) co_return;
    GitActionRecord record = redoStack_.takeLast();
    emit redoStackChanged();
    if (!record.redoOperation) co_return;
    setPerformingUndoRedo(true);

    LifetimeGuard guard(this);
    std::exception_ptr failure;
    try {
        co_await record.redoOperation(context);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard) {
        if (failure) std::rethrow_exception(failure);
        co_return;
    }
    if (failure) {
        redoStack_.append(std::move(record));
        emit redoStackChanged();
    } else {
        undoStack_.append(std::move(record));
        emit undoStackChanged();
    }
    setPerformingUndoRedo(false);
    if (failure) std::rethrow_exception(failure);
}

}  // namespace nemora
