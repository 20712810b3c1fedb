#pragma once

namespace nemora {

// One row of a diff table: a hunk's header, one of its display lines, or the
// empty row at the end. Rows point into the hunks by position, so the model
// behind them is reached in constant time.
struct SectionedDiffTableRow {
    enum class Kind { hunk, line, bottomPadding };

    Kind kind = Kind::bottomPadding;
    // The hunk's position in the pane's hunks (hunk and line rows).
    int hunkIndex = -1;
    // The line's position in the pane's lines of that hunk (line rows).
    int lineIndex = -1;

    static constexpr int hunkHeight = 64;
    static constexpr int lineHeight = 16;
    static constexpr int bottomPaddingHeight = 200;

    int height() const {
        switch (kind) {
        case Kind::hunk: return hunkHeight;
        case Kind::line: return lineHeight;
        case Kind::bottomPadding: return bottomPaddingHeight;
        }
        return lineHeight;
    }

    friend bool operator==(const SectionedDiffTableRow&, const SectionedDiffTableRow&) = default;
};

}  // namespace nemora
