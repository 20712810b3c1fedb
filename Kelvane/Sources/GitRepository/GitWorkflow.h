#pragma once

#include "GitCommand/GitCommand.h"
#include "GitRepository/GitEvent.h"

#include <optional>
#include <string>
#include <vector>

namespace kelvane {

// A fixed sequence of commands with one event published after all succeeded.
struct GitWorkflow {
    std::optional<std::string> name;
    std::vector<GitCommand> commands;
    GitEvent onComplete;
};

}  // namespace kelvane
