/*
 * Generates source text made of small numbered functions, passing each body line through a rule
 * that can vary it by version.
 */
#include "Support/ConflictFunctions.h"

namespace kelvane::bench {

std::string ConflictFunctions::oneLineEach(Version version, int function, int line, const std::string& baseLine) {
    if (line != changedLine || version == Version::base) return baseLine;
    const std::string side = version == Version::ours ? "ours" : "theirs";
    return "    result = " + side + "(result, " + std::to_string(function) + ");\n";
}

std::string ConflictFunctions::text(Version version, const LineRule& rule) {
    std::string text;
    for (int f = 0; f < functions; ++f) {
        const std::string id = std::to_string(f);
        text += "int function" + id + "(int value) {\n    int result = value;\n";
        // k is the line's zero-based place in its function. Two lines precede the loop and three
        // follow it, so with one-line results a function spans exactly linesPerFunction lines.
        for (int k = 2; k < linesPerFunction - 3; ++k) {
            text += rule(version, f, k, "    result = step(result, " + id + ", " + std::to_string(k) + ");\n");
        }
        text += "    return result;\n}\n\n";
    }
    return text;
}

}  // namespace kelvane::bench
