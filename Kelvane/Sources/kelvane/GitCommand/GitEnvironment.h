#pragma once

#include <kelvane/GitCommand/GitCommand.h>

#include <map>
#include <string>

namespace kelvane {

// The variables laid over the inherited environment when the runner starts
// git for `command`, so that git run on its own can be given the same.
// Defined beside the runner.
std::map<std::string, std::string> gitEnvironmentFor(const GitCommand& command);

}  // namespace kelvane
