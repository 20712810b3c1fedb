/*
 * Turns the text of a left-right commit count into two numbers, cut at spaces and tabs, so "3\t5"
 * gives ahead 3 and behind 5.
 */
#include <kelvane/Models/AheadBehind.h>

#include <kelvane/Extensions/StringExtensions.h>
#include <kelvane/Extensions/DecimalInteger.h>

#include <string>
#include <vector>

namespace kelvane {

AheadBehind AheadBehind::parseLeftRightCount(std::string_view output) {
    std::string text = trimmed(output);
    std::vector<std::string_view> pieces;
    // The pieces are views into text, which must outlive them; empty pieces between neighbouring
    // separators are dropped.
    std::string_view rest = text;
    while (!rest.empty()) {
        auto cut = rest.find_first_of(" \t");
        std::string_view piece = rest.substr(0, cut);
        if (!piece.empty()) pieces.push_back(piece);
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + 1);
    }
    if (pieces.size() != 2) return {};
    auto ahead = parseDecimalInteger(pieces[0]);
    auto behind = parseDecimalInteger(pieces[1]);
    if (!ahead || !behind) return {};
    return {*ahead, *behind};
}

}  // namespace kelvane
