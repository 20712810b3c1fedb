#pragma once

#include <QCoroTask>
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

}  // namespace nemora
