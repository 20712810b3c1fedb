#pragma once

#include <kelvane/Diffing/DiffHunk.h>
#include <kelvane/Models/WorkingTreeFile.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvane {

// Writes the patches that stage, unstage, discard and revert hunks and single
// lines through git's "apply" (always run with --unidiff-zero). Holds no
// state; every operation is a pure function of its arguments.
//
// Each hunk is written as if applied on its own: the start of the side the
// patch produces is derived from the side it applies to, because git uses
// that number as the place to look first, and a number carried over from a
// diff with other changes above would let a repeated block of text take the
// change at the wrong place.
class PatchGenerator {
public:
    struct FileChanges {
        WorkingTreeFile file;
        std::vector<DiffHunk> hunks;
    };

    // A body line's numbers on the old and the new side.
    struct LineNumbers {
        std::optional<std::int64_t> old;
        std::optional<std::int64_t> new_;
        friend bool operator==(const LineNumbers&, const LineNumbers&) = default;
    };

    // "@@ -a[,b] +c[,d] @@" read with an omitted count meaning 1.
    struct HunkRanges {
        std::int64_t oldStart = 0, oldCount = 0, newStart = 0, newCount = 0;
        friend bool operator==(const HunkRanges&, const HunkRanges&) = default;
    };

    std::string generatePatch(const DiffHunk& hunk, const WorkingTreeFile& file) const;
    std::string generatePatch(const std::vector<DiffHunk>& hunks, const WorkingTreeFile& file) const;
    std::string generatePatch(const std::vector<FileChanges>& changes) const;

    // The patch that undoes the hunk when applied to its new side.
    std::string generateReversePatch(const DiffHunk& hunk, const WorkingTreeFile& file) const;
    std::string generateReversePatch(const DiffHunk& hunk, const std::string& path) const;

    // A zero-context patch that applies one line (or the removed/added pair it
    // belongs to) of an index-to-working-tree hunk to the index. Empty for an
    // unchanged line or an index outside the hunk.
    std::string generateSingleLinePatch(std::int64_t lineIndex, const DiffHunk& hunk, const WorkingTreeFile& file,
                                        std::optional<std::int64_t> oldLineNum,
                                        std::optional<std::int64_t> newLineNum) const;
    // The same for a HEAD-to-index hunk, undoing the line in the index.
    std::string generateReverseSingleLinePatch(std::int64_t lineIndex, const DiffHunk& hunk,
                                               const WorkingTreeFile& file, std::optional<std::int64_t> oldLineNum,
                                               std::optional<std::int64_t> newLineNum) const;

    // Helpers, public for the repository and for tests.
    static std::optional<HunkRanges> parseHunkHeader(std::string_view header);
    // Old and new ranges exchanged, both counts written: "@@ -1 +1,2 @@" gives
    // "@@ -1,2 +0,1 @@" (the new start placed for the hunk applied alone). A
    // header that cannot be read is returned unchanged.
    static std::string reverseHunkHeader(std::string_view header);
    static std::vector<LineNumbers> hunkLineNumbers(const DiffHunk& hunk);
    // The removed and added line indexes of the equal-length substitution
    // block pairing that `index` belongs to.
    static std::optional<std::pair<std::size_t, std::size_t>> pairedSubstitution(std::size_t index,
                                                                                 const DiffHunk& hunk);
    // The three header lines; paths git would quote are written quoted.
    static std::string makeHeader(const std::string& path);
};

}  // namespace kelvane
