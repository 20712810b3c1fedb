#pragma once

#include <kelvane/GitCommand/GitCommand.h>
#include <kelvane/GitRepository/GitEvent.h>

#include <optional>
#include <string>
#include <vector>

namespace kelvane {

// A fixed sequence of commands with one event published after all succeeded;
// none for a step of a longer action that announces itself once at its end.
struct GitWorkflow {
    std::optional<std::string> name;
    std::vector<GitCommand> commands;
    std::optional<GitEvent> onComplete;
};

}  // namespace kelvane
