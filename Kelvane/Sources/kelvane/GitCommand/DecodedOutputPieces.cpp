#include <kelvane/GitCommand/DecodedOutputPieces.h>

#include <kelvane/Extensions/StringExtensions.h>

namespace kelvane {

void DecodedOutputPieces::feed(std::string_view bytes) {
    const std::size_t cut = bytes.rfind(separator_);
    if (cut == std::string_view::npos) {
        pending_.append(bytes);
        return;
    }
    // Chunks are handed on where they lie; only a partial tail is kept. The
    // piece begun in an earlier chunk is completed on its own: joining the
    // whole chunk to it copied every chunk of a long output.
    std::size_t start = 0;
    if (!pending_.empty()) {
        start = bytes.find(separator_) + 1;
        pending_.append(bytes.substr(0, start));
        handOn(pending_);
        pending_.clear();
    }
    if (start <= cut) handOn(bytes.substr(start, cut + 1 - start));
    pending_.assign(bytes.substr(cut + 1));
}

void DecodedOutputPieces::finish() {
    if (pending_.empty()) return;
    handOn(pending_);
    pending_.clear();
}

void DecodedOutputPieces::handOn(std::string_view bytes) {
    if (keepBytes_ || isValidUTF8(bytes)) {
        take_(bytes);
    } else {
        take_(repairedUTF8(std::string(bytes)));
    }
}

}  // namespace kelvane
