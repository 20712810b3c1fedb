#pragma once

#include <functional>
#include <string>

namespace kelvane::bench {

// The file the conflict benchmarks work on: 500 functions of 40 lines (20,000
// lines in all) whose sides each change line 10 of every function, so a
// three-way merge leaves 500 blocks.
class ConflictFunctions {
public:
    static constexpr int functions = 500;
    static constexpr int linesPerFunction = 40;
    static constexpr int changedLine = 10;

    enum class Version { base, ours, theirs };

    // What `version` has at line `line` of function `function`, given the
    // base's line there (with its newline); may be several lines or none.
    using LineRule = std::function<std::string(Version version, int function, int line, const std::string& baseLine)>;

    // One line of its own on each side at the changed line.
    static std::string oneLineEach(Version version, int function, int line, const std::string& baseLine);

    static std::string text(Version version, const LineRule& rule = oneLineEach);
};

}  // namespace kelvane::bench
