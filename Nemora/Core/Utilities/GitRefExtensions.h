#pragma once

#include <kelvane/Models/Branches.h>
#include <kelvane/Models/GitRef.h>

#include <optional>

#include <string>
#include <vector>

namespace nemora {

// A remote branch's name without its remote ("origin/main" -> "main"); every
// other ref keeps its name.
std::string shortName(const kelvane::GitRef& ref);

// Whether remote branches of more than one remote are listed (the remote is
// the name's first piece): then "main" alone does not say whose it is.
bool namesSeveralRemotes(const std::vector<kelvane::GitRef>& remoteBranches);

// The commit the loaded list shows the local branch `name` at; none when the
// list has no such branch.
std::optional<std::string> localBranchTip(const std::optional<kelvane::Branches>& branches, const std::string& name);

}  // namespace nemora
