#pragma once

#include "Core/Services/GitActionRecord.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace nemora {

// The undo and redo stacks of one open repository, in memory only.
// Recorders record only after their action succeeded and only while
// `isPerformingUndoRedo` is false (the reversing operations call the same
// manager operations that record); `record` itself does not look at the flag.
class GitActionHistory : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPerformingUndoRedo READ isPerformingUndoRedo NOTIFY isPerformingUndoRedoChanged)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY undoStackChanged)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY redoStackChanged)

public:
    explicit GitActionHistory(QObject* parent = nullptr);

    bool isPerformingUndoRedo() const { return isPerformingUndoRedo_; }

    bool canUndo() const { return !undoStack_.isEmpty(); }
    bool canRedo() const { return !redoStack_.isEmpty(); }
    std::optional<QString> undoActionName() const;
    std::optional<QString> redoActionName() const;

    // Pushes the record and empties the redo stack.
    void record(GitActionRecord record);

    // Runs the newest record's undo (redo) operation. On failure the record
    // returns to the stack it came from and the error is rethrown; the flag is
    // cleared either way. Empty stacks do nothing.
    QCoro::Task<void> undo(RepositoryContext& context);
    QCoro::Task<void> redo(RepositoryContext& context);

signals:
    void undoStackChanged();
    void redoStackChanged();
    void isPerformingUndoRedoChanged();

private:
    enum class Direction { undo, redo };

    QCoro::Task<void> replay(Direction direction, RepositoryContext& context);
    void emitStackChanged(const QList<GitActionRecord>& stack);
    void setPerformingUndoRedo(bool performing);

    QList<GitActionRecord> undoStack_;
    QList<GitActionRecord> redoStack_;
    bool isPerformingUndoRedo_ = false;
};

}  // namespace nemora
