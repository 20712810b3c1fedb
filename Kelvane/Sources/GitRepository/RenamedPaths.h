#pragma once

#include "GitCommand/GitCommandable.h"

#include <map>
#include <string>

namespace kelvane {

// New path to previous path of every rename git finds between HEAD and the
// index (`staged`) or between the index and the working tree: what the file
// operations need to move both halves of a rename, for the price of one diff
// of names rather than a whole status. Throws workingTreeStatusFailed when
// git fails.
std::map<std::string, std::string> renamedPaths(GitCommandable& runner, bool staged);

}  // namespace kelvane
