#pragma once

#include <string>
#include <string_view>

namespace nemora {

// The key by which file lists are sorted: the UTF-8 bytes of the path's
// canonical composed (NFC) form. Byte order of UTF-8 is code-point order, so
// "B.txt" < "C/d.txt" < "a.txt", and a decomposed "é" sorts with a composed
// one. (QString's UTF-16 order differs for characters above U+FFFF.) Compute
// it once per path and compare keys with std::string's operator<.
std::string pathSortKey(std::string_view path);

}  // namespace nemora
