#pragma once

#include "Core/Services/LocalizedError.h"

#include <exception>
#include <stdexcept>

namespace nemora {

// An open whose session failed to start: what the start threw, and whether a
// newer open (or a close of the repository) came while it was in progress.
class RepositoryOpenFailure : public std::runtime_error, public LocalizedError {
public:
    RepositoryOpenFailure(std::exception_ptr underlying, bool wasSuperseded);

    const std::exception_ptr& underlying() const { return underlying_; }
    bool wasSuperseded() const { return wasSuperseded_; }

    // The underlying error's text.
    std::optional<QString> errorDescription() const override;

private:
    std::exception_ptr underlying_;
    bool wasSuperseded_;
};

}  // namespace nemora
