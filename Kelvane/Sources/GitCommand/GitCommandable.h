#pragma once

#include "Extensions/CancellationToken.h"
#include "GitCommand/CommandResult.h"
#include "GitCommand/GitCommand.h"

namespace kelvane {

// What the repository and the readers hold to run git; tests substitute fakes.
class GitCommandable {
public:
    virtual ~GitCommandable() = default;

    // Runs one command to its end. A non-zero exit is not an error: it is in
    // the result. Throws GitError (git not found, refused arguments),
    // std::system_error (launch failure) or CancellationError.
    virtual CommandResult run(const GitCommand& command, const CancellationToken& token) = 0;

    CommandResult run(const GitCommand& command) { return run(command, CancellationToken::none()); }
};

}  // namespace kelvane
