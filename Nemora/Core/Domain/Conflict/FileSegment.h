#pragma once

#include <string>
#include <utility>

namespace nemora {

// One piece of a conflicted working file, top to bottom: a plain line
// (without its terminator) or the place of a conflict block.
struct FileSegment {
    enum class Case { line, conflict };

    Case kind = Case::line;
    std::string text;   // line
    int hunkIndex = 0;  // conflict: the block's index in the document's hunks

    static FileSegment line(std::string text) { return {Case::line, std::move(text), 0}; }
    static FileSegment conflict(int hunkIndex) { return {Case::conflict, {}, hunkIndex}; }

    bool isLine() const { return kind == Case::line; }
    bool isConflict() const { return kind == Case::conflict; }

    friend bool operator==(const FileSegment&, const FileSegment&) = default;
};

}  // namespace nemora
