#pragma once

#include <kelvane/Diffing/DiffHunk.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace nemora {

// The incoming commit's own change to a file (rebase and cherry-pick), as
// prompt text. Pure; safe from any thread.
class IncomingChangeDescription {
public:
    IncomingChangeDescription() = delete;

    // The title line when there is a title, then each hunk's header and its
    // lines marked "+", "-" or " ". None without hunks. Cut after
    // `maxCharacters` characters.
    static std::optional<std::string> render(const std::optional<std::string>& commitTitle,
                                             const std::vector<kelvane::DiffHunk>& hunks, std::size_t maxCharacters);
};

}  // namespace nemora
