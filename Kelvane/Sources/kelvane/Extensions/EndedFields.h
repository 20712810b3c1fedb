#pragma once

#include <string>
#include <string_view>

namespace kelvane {

// Cuts `piece`, the next bytes of a stream cut anywhere, into the fields
// that `separator` ends and hands each whole one to `onField`, in order. The
// start of a field that the piece cuts waits in `partial` for the next piece;
// what is left there at the stream's end is a last field without its end.
template <typename OnField>
void forEachEndedField(std::string_view piece, char separator, std::string& partial, OnField&& onField) {
    for (std::size_t end = piece.find(separator); end != std::string_view::npos; end = piece.find(separator)) {
        if (partial.empty()) {
            onField(piece.substr(0, end));
        } else {
            partial.append(piece.substr(0, end));
            onField(std::string_view(partial));
            partial.clear();
        }
        piece.remove_prefix(end + 1);
    }
    partial.append(piece);
}

}  // namespace kelvane
