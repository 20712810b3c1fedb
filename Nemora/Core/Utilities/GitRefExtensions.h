#pragma once

#include <kelvane/Models/Branches.h>
#include <kelvane/Models/GitRef.h>

#include <optional>

#include <string>

namespace nemora {

// A remote branch's name without its remote ("origin/main" -> "main"); every
// other ref keeps its name.
std::string shortName(const kelvane::GitRef& ref);

// The commit the loaded list shows the local branch `name` at; none when the
// list has no such branch.
std::optional<std::string> localBranchTip(const std::optional<kelvane::Branches>& branches, const std::string& name);

}  // namespace nemora
