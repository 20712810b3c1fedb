/*
 * Regroups incoming chunks so that each piece handed on before finish() ends at a separator, and
 * repairs invalid UTF-8 per piece; without finish(), an unterminated tail is never delivered.
 */
#include "GitCommand/DecodedOutputPieces.h"

#include "Extensions/StringExtensions.h"

namespace kelvane {

void DecodedOutputPieces::feed(std::string_view bytes) {
    const std::size_t cut = bytes.rfind(separator_);
    if (cut == std::string_view::npos) {
        pending_.append(bytes);
        return;
    }
    // Most chunks are handed on where they lie; only a partial tail is kept.
    if (pending_.empty()) {
        handOn(bytes.substr(0, cut + 1));
    } else {
        pending_.append(bytes.substr(0, cut + 1));
        handOn(pending_);
        pending_.clear();
    }
    // With a newline separator, "a\nb" hands on "a\n" and keeps "b" for the next feed.
    pending_.assign(bytes.substr(cut + 1));
}

void DecodedOutputPieces::finish() {
    if (pending_.empty()) return;
    handOn(pending_);
    pending_.clear();
}

void DecodedOutputPieces::handOn(std::string_view bytes) {
    if (isValidUTF8(bytes)) {
        take_(bytes);
    } else {
        take_(repairedUTF8(std::string(bytes)));
    }
}

}  // namespace kelvane
