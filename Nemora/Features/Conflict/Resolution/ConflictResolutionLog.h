#pragma once

#include <QLoggingCategory>

namespace nemora {

// Debug lines of the conflict resolver. They carry counts and confidences
// only: paths and the model's explanations can quote the user's code.
Q_DECLARE_LOGGING_CATEGORY(conflictResolutionLog)

}  // namespace nemora
