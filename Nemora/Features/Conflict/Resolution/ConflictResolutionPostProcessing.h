#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nemora {

// Text rules that repair or flag a model's answer for one conflict block:
// lines it repeated from the context it was shown, and leftover conflict
// markers. Pure; safe from any thread.
class ConflictResolutionPostProcessing {
public:
    ConflictResolutionPostProcessing() = delete;

    // True when a line starts with a seven-character conflict marker. A
    // heading underline of seven "=" counts too; it only costs confidence.
    static bool containsConflictMarkers(std::string_view text);

    // The text without the leading lines that echo the context before the
    // block and the trailing lines that echo the context after it. Lines are
    // compared trimmed; a run of braces and blank lines alone is never
    // removed. The text comes back unchanged when nothing is removed.
    static std::string strippingEchoedContext(const std::string& text, const std::vector<std::string>& before,
                                              const std::vector<std::string>& after);

    // Whether the line has at least one letter or number (any script).
    static bool hasIdentifierCharacters(std::string_view line);

private:
    static std::size_t echoedLeadingRunLength(const std::vector<std::string>& lines,
                                              const std::vector<std::string>& before);
    static std::size_t echoedTrailingRunLength(const std::vector<std::string>& lines,
                                               const std::vector<std::string>& after);
    static std::size_t anyLineEchoLength(const std::vector<std::string>& candidates,
                                         const std::vector<std::string>& context);
    static std::string normalized(std::string_view line);
};

}  // namespace nemora
