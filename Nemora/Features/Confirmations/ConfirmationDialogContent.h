/*
 * Holds the title, optional message and confirm label of a question, comparable by value.
 */
#pragma once

#include "Core/Utilities/Localized.h"

#include <QString>

#include <optional>

namespace nemora {

// The texts of one confirmation dialog.
struct ConfirmationDialogContent {
    TextKey title = LocalizedKey(QStringLiteral("global.confirmDialog.areYouSure"));
    // Without one, the dialog's informative text is left empty.
    std::optional<TextKey> message;
    TextKey confirmTitle;

    friend bool operator==(const ConfirmationDialogContent&, const ConfirmationDialogContent&) = default;
};

}  // namespace nemora
