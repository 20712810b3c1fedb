#pragma once

#include <string>
#include <string_view>

namespace kelvane {

// The UTF-8 text under full Unicode case folding ("Straße" -> "strasse"), for
// callers that compare one folded needle against many texts folded once.
std::string foldCase(std::string_view text);

}  // namespace kelvane
