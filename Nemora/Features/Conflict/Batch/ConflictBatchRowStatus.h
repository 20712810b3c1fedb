#pragma once

#include "Core/Git/ConflictBatchResolveProgress.h"

#include <QString>

#include <vector>

namespace nemora {

// What one file's row of the batch view shows for its state: the icon, the
// status text and the buttons, with colours as roles resolved when painting.
struct ConflictBatchRowStatus {
    enum class Tint { secondary, green, orange, red };
    enum class Action { review, keep, remove };

    struct Button {
        Action action;
        QString titleKey;
        Tint tint;
        friend bool operator==(const Button&, const Button&) = default;
    };

    QString iconName;  // empty with the spinner
    bool spinner = false;
    Tint iconTint = Tint::secondary;
    QString statusText;  // finished text, localised or the failure's own message
    QString statusKey;   // the key behind it; empty for a failure's message
    Tint statusTint = Tint::secondary;
    // The full failure message, for the tooltip of a text cut to one line.
    QString statusToolTip;
    std::vector<Button> buttons;

    // `isConflicted`: the path still has unresolved conflicts in the working
    // tree. A conflict the user settled elsewhere reads resolved; a file marked
    // deleted whose conflict is still there (the delete failed) keeps its
    // keep and delete buttons.
    static ConflictBatchRowStatus of(const ConflictBatchResolveProgress::FileState& state, bool isConflicted);

    friend bool operator==(const ConflictBatchRowStatus&, const ConflictBatchRowStatus&) = default;
};

}  // namespace nemora
