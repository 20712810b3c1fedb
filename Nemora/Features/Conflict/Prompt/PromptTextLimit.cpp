#include "Features/Conflict/Prompt/PromptTextLimit.h"

#include <kelvane/Extensions/StringExtensions.h>

namespace nemora {

std::string PromptTextLimit::capped(std::string text, std::size_t maxCharacters, std::string_view truncationLine) {
    // Bytes never undercount characters: a text that short needs no count.
    if (text.size() <= maxCharacters) return text;
    // The prefix is the whole text exactly when the text has at most that many
    // characters; finding it reads no further than the cut, however long the
    // text.
    std::string result = kelvane::prefixCharacters(text, maxCharacters);
    if (result.size() == text.size()) return text;
    result += '\n';
    result += truncationLine;
    return result;
}

}  // namespace nemora
