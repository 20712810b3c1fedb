#pragma once

#include "Core/Domain/GitFile.h"

#include <QCoroTask>
#include <QObject>

#include <optional>
#include <string>
#include <vector>

namespace nemora {

// What the working-tree event coordinator works on: the two lists, their
// reload, the line counts and the row selection. GUI thread.
class WorkingTreeEventHandling : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The unstaged and conflicted rows.
    virtual const std::vector<GitFile>& unstaged() const = 0;
    virtual const std::vector<GitFile>& staged() const = 0;
    // Never throws: a failure is the handler's to show.
    virtual QCoro::Task<void> loadWorkingTree() = 0;
    virtual void refreshLineStats() = 0;
    // None clears the selection of both lists.
    virtual void setSelectedRow(const std::optional<std::string>& id) = 0;
    // After `file`, or one of its hunks, was staged or unstaged: its source
    // list as read before the reload and after it.
    virtual void selectSourceListRow(const GitFile& file, const std::vector<GitFile>& previousList,
                                     const std::vector<GitFile>& currentList) = 0;
    // True, once, when the handler itself staged `path` and has placed the
    // selection already: no next row follows that staging.
    virtual bool claimStagingWithSelectionSet(const std::string& path) {
        static_cast<void>(path);
        return false;
    }
};

}  // namespace nemora
