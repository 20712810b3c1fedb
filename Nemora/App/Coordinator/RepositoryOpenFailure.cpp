/*
 * Carries the error of a failed session start, giving its text both as what() and as the
 * description.
 */
#include "App/Coordinator/RepositoryOpenFailure.h"

#include "Core/Services/ErrorReporting.h"

namespace nemora {

// The base is initialised first, so the text is read before the pointer is moved.
RepositoryOpenFailure::RepositoryOpenFailure(std::exception_ptr underlying, bool wasSuperseded)
    : std::runtime_error(errorMessage(underlying).toStdString()),
      underlying_(std::move(underlying)),
      wasSuperseded_(wasSuperseded) {}

std::optional<QString> RepositoryOpenFailure::errorDescription() const { return errorMessage(underlying_); }

}  // namespace nemora
