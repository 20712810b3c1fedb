#include "Features/Conflict/Prompt/PromptTextLimit.h"

#include "Extensions/StringExtensions.h"

namespace nemora {

std::string PromptTextLimit::capped(std::string text, std::size_t maxCharacters, std::string_view truncationLine) {
    // Bytes never undercount characters: a text that short needs no count.
    if (text.size() <= maxCharacters || kelvane::characterCount(text) <= maxCharacters) return text;
    std::string result = kelvane::prefixCharacters(text, maxCharacters);
    result += '\n';
    result += truncationLine;
    return result;
}

}  // namespace nemora
