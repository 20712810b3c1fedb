#pragma once

#include <kelvane/Models/Commit.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace nemora {

// A side's recent commits to a file, as prompt text: short hash and title,
// then the first lines of the body, indented. Pure; safe from any thread.
class SideHistoryDescription {
public:
    SideHistoryDescription() = delete;

    // "<short hash> <title>", then up to six body lines indented by four
    // spaces; the head line alone for an empty or blank body.
    static std::string describe(const kelvane::Commit& commit);

    // The first 20 commits, in the given order. None without commits. Cut
    // after `maxCharacters` characters.
    static std::optional<std::string> render(const std::vector<kelvane::Commit>& commits, std::size_t maxCharacters);
};

}  // namespace nemora
