/*
 * A pure mapping from a state snapshot to what the header displays. A rebase whose head name and
 * onto hash are both known takes precedence, then comes a conflict label, and the line counts
 * remain when neither applies. Labels are returned as keys, not as display text.
 */
#include "Features/WorkingTree/WorkingTreeHeaderContent.h"

namespace nemora {

namespace {

QString conflictKey(const std::optional<kelvane::ConflictOperation>& operation) {
    using Operation = kelvane::ConflictOperation;
    // Conflicted files without an operation come from a stash and read as a merge.
    switch (operation.value_or(Operation::merge)) {
        case Operation::merge:
            return QStringLiteral("workingTree.merge.conflictDetected");
        case Operation::cherryPick:
            return QStringLiteral("workingTree.cherryPick.conflictDetected");
        case Operation::revert:
            return QStringLiteral("workingTree.revert.conflictDetected");
        case Operation::rebase:
            return QStringLiteral("workingTree.rebase.conflictDetected");
    }
    // Reached only by a value that matches none of the cases above.
    return QStringLiteral("workingTree.merge.conflictDetected");
}

}  // namespace

WorkingTreeHeaderContent WorkingTreeHeaderContent::make(const Input& input) {
    using Operation = kelvane::ConflictOperation;
    const bool rebasing = input.currentOperation == Operation::rebase;
    WorkingTreeHeaderContent content;
    // Git detaches HEAD while it rebases, so a missing branch counts as detached only outside a
    // rebase.
    content.showsDetachedHead = !input.currentBranch && !rebasing;
    content.showsButtons = !input.currentOperation;
    // With either name missing, a rebase falls through to the conflict label or the line counts.
    if (rebasing && input.rebaseHeadName && input.rebaseOnto) {
        content.line = Line::rebase;
        // No conflicts is not enough: until the rebase is ready to continue, the warning stays.
        content.labelIsResolved = !input.hasConflicts && input.rebaseReadyToContinue;
        content.labelKey = content.labelIsResolved ? QStringLiteral("workingTree.allConflictsResolved")
                                                   : QStringLiteral("workingTree.rebase.conflictDetected");
        content.rebaseHead = QString::fromStdString(*input.rebaseHeadName);
        // substr stops at the end of the string: "0123456789ab" gives "0123456", while a hash
        // under seven characters is kept whole.
        content.rebaseOntoShort = QString::fromStdString(input.rebaseOnto->substr(0, 7));
    } else if (input.hasConflicts) {
        content.line = Line::conflict;
        content.labelKey = conflictKey(input.currentOperation);
    }
    return content;
}

}  // namespace nemora
