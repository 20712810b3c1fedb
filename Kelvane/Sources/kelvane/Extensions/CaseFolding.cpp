/*
 * Folds ASCII text byte by byte and leaves anything else to ICU, by way of UTF-16 and back.
 */
#include <kelvane/Extensions/CaseFolding.h>

#include <unicode/unistr.h>

#include <algorithm>

namespace kelvane {

std::string foldCase(std::string_view text) {
    const bool ascii =
        std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // Full folding changes only A to Z in ASCII, so this shortcut gives the result ICU would.
    if (ascii) {
        std::string folded(text);
        for (char& c : folded) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return folded;
    }
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    unicode.foldCase();
    std::string folded;
    unicode.toUTF8String(folded);
    return folded;
}

}  // namespace kelvane
