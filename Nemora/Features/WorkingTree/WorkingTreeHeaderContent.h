#pragma once

#include <kelvane/Models/ConflictOperation.h>
#include <kelvane/Models/LineStats.h>

#include <QString>

#include <optional>
#include <string>

namespace nemora {

// What the working-tree header shows for a state of the tree: the
// detached-HEAD line, then the line counts, a conflict label or the rebase
// block, and the stash and discard buttons only while no operation runs.
struct WorkingTreeHeaderContent {
    struct Input {
        bool hasConflicts = false;
        std::optional<kelvane::ConflictOperation> currentOperation;
        std::optional<std::string> currentBranch;
        kelvane::LineStats lineStats;
        std::optional<std::string> rebaseHeadName;
        std::optional<std::string> rebaseOnto;
        bool rebaseReadyToContinue = false;

        friend bool operator==(const Input&, const Input&) = default;
    };

    enum class Line { lineStats, conflict, rebase };

    bool showsDetachedHead = false;
    Line line = Line::lineStats;
    // The conflict label, or the rebase block's status.
    QString labelKey;
    // The status is the resolved one (green tick), not a warning.
    bool labelIsResolved = false;
    // The rebase block's pills: the branch and the short onto hash.
    QString rebaseHead;
    QString rebaseOntoShort;
    bool showsButtons = true;

    static WorkingTreeHeaderContent make(const Input& input);

    friend bool operator==(const WorkingTreeHeaderContent&, const WorkingTreeHeaderContent&) = default;
};

}  // namespace nemora
