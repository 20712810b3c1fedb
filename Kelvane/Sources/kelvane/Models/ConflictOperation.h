#pragma once

#include <string>

namespace kelvane {

// The sequencer operation in progress; "none in progress" is an empty optional.
enum class ConflictOperation { merge, cherryPick, revert, rebase };

// The operation's head file relative to the working tree, for a plain ".git" folder.
std::string refFile(ConflictOperation operation);

// The word git users know the operation by: "merge", "cherry-pick", "revert", "rebase".
std::string operationWord(ConflictOperation operation);

}  // namespace kelvane
