#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace nemora {

// Keeps a prompt section within its size: caps count user-perceived
// characters, so a cut never splits an emoji or an accented letter.
class PromptTextLimit {
public:
    PromptTextLimit() = delete;

    // The text when it has at most `maxCharacters` characters; otherwise its
    // first `maxCharacters` characters, a line feed and `truncationLine`.
    static std::string capped(std::string text, std::size_t maxCharacters, std::string_view truncationLine);
};

}  // namespace nemora
