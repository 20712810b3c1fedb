/*
 * Turns a file's state, and whether its path is still conflicted, into the icon, text, colours and
 * buttons of its row. It keeps no state of its own, so equal input gives an equal row for the same
 * language. The conflict flag counts only for needsReview, notContentConflict and deleted; the
 * other states ignore it.
 */
#include "Features/Conflict/Batch/ConflictBatchRowStatus.h"

#include "Core/Utilities/Localized.h"
#include "Core/Utilities/VisibleText.h"

namespace nemora {

namespace {

using Case = ConflictBatchResolveProgress::FileState::Case;
using Status = ConflictBatchRowStatus;
using Tint = Status::Tint;

// One tint colours both icon and text. Spinner, buttons and tooltip keep their defaults, for
// callers to fill in where a state needs them.
Status plain(const QString& icon, Tint tint, const QString& key) {
    Status status;
    status.iconName = icon;
    status.iconTint = tint;
    status.statusKey = key;
    status.statusText = Localized(key);
    status.statusTint = tint;
    return status;
}

Status resolved() {
    return plain(QStringLiteral("checkmark.circle.fill"), Tint::green, QStringLiteral("conflict.batch.state.resolved"));
}

// Shared by the state of that name and by a deletion that did not take effect, so both offer the
// same choice.
Status notContentConflict() {
    auto status = plain(QStringLiteral("exclamationmark.triangle.fill"), Tint::orange,
                        QStringLiteral("conflict.batch.state.notContentConflict"));
    status.buttons = {{Status::Action::keep, QStringLiteral("conflict.batch.keepFile"), Tint::orange},
                      {Status::Action::remove, QStringLiteral("conflict.batch.deleteFile"), Tint::red}};
    return status;
}

}  // namespace

// A file needing review with 3 blocks left is orange, shows the 3 and has a review button; once
// its path is no longer conflicted, the same state gives the green resolved row without buttons.
ConflictBatchRowStatus ConflictBatchRowStatus::of(const ConflictBatchResolveProgress::FileState& state,
                                                  bool isConflicted) {
    switch (state.kind) {
    case Case::pending:
        return plain(QStringLiteral("circle.dotted"), Tint::secondary, QStringLiteral("conflict.batch.state.pending"));
    case Case::resolving: {
        auto status = plain(QString(), Tint::secondary, QStringLiteral("conflict.batch.state.resolving"));
        status.spinner = true;
        return status;
    }
    case Case::resolved: return resolved();
    case Case::needsReview: {
        if (!isConflicted) return resolved();
        Status status;
        status.iconName = QStringLiteral("exclamationmark.triangle.fill");
        status.iconTint = Tint::orange;
        status.statusKey = QStringLiteral("conflict.batch.state.needsReview");
        // A missing summary is shown as a count of 0.
        status.statusText = Localized(status.statusKey, state.summary ? state.summary->manualCount : 0);
        status.statusTint = Tint::orange;
        status.buttons = {{Action::review, QStringLiteral("conflict.batch.review"), Tint::orange}};
        return status;
    }
    case Case::failed: {
        Status status;
        status.iconName = QStringLiteral("exclamationmark.triangle.fill");
        status.iconTint = Tint::red;
        // The row shows the message as visibleText returns it, while the tooltip keeps the message
        // as it came. The key stays empty because this text is not looked up.
        status.statusText = visibleText(state.message);
        status.statusTint = Tint::red;
        status.statusToolTip = state.message;
        return status;
    }
    case Case::notContentConflict: return isConflicted ? notContentConflict() : resolved();
    case Case::deleted:
        // Marked before the delete ran: while git still lists the conflict,
        // the delete did not happen and the choice is still open.
        if (isConflicted) return notContentConflict();
        return plain(QStringLiteral("trash.fill"), Tint::secondary, QStringLiteral("conflict.batch.state.deleted"));
    case Case::cancelled:
        return plain(QStringLiteral("xmark"), Tint::secondary, QStringLiteral("conflict.batch.state.cancelled"));
    }
    return {};
}

}  // namespace nemora
