#pragma once

#include "Core/Domain/Conflict/ConflictSide.h"
#include "Features/Conflict/Domain/ConflictToggleAction.h"
#include "Features/Conflict/Projection/ConflictRowTint.h"

#include <optional>
#include <string>
#include <utility>

namespace nemora {

// One row of a conflict pane.
class ConflictRow {
public:
    enum class Case {
        context,     // a side line outside every hunk shown in the pane
        hunkLine,    // a hunk's line in a side pane, or the placeholder of an empty side
        outputLine,  // a row of the output pane
    };

    // `lineNumber` is 1-based in the side version.
    static ConflictRow context(std::string text, int lineNumber) {
        ConflictRow row(Case::context, std::move(text));
        row.lineNumber_ = lineNumber;
        return row;
    }
    static ConflictRow hunkLine(std::string text, int lineNumber, ConflictSide side, ConflictToggleAction toggleAction,
                                bool isSelected, std::optional<ConflictToggleAction> selectAllAction,
                                bool isAllSelected) {
        ConflictRow row(Case::hunkLine, std::move(text));
        row.lineNumber_ = lineNumber;
        row.side_ = side;
        row.toggleAction_ = toggleAction;
        row.isSelected_ = isSelected;
        row.selectAllAction_ = selectAllAction;
        row.isAllSelected_ = isAllSelected;
        return row;
    }
    // No tint for lines outside every hunk.
    static ConflictRow outputLine(std::string text, std::optional<ConflictRowTint> tint) {
        ConflictRow row(Case::outputLine, std::move(text));
        row.tint_ = tint;
        return row;
    }

    Case kind() const { return kind_; }
    const std::string& text() const { return text_; }
    std::optional<int> lineNumber() const { return lineNumber_; }      // none for output rows
    std::optional<ConflictSide> side() const { return side_; }         // hunk lines
    std::optional<ConflictToggleAction> toggleAction() const { return toggleAction_; }
    std::optional<ConflictToggleAction> selectAllAction() const { return selectAllAction_; }
    // A hunk line is tinted by its side; an output row by where it came from.
    std::optional<ConflictRowTint> tint() const {
        if (kind_ == Case::hunkLine && side_) return conflictRowTint(*side_);
        return tint_;
    }
    bool isHunkSelected() const { return isSelected_; }
    bool isAllHunkSelected() const { return isAllSelected_; }

    friend bool operator==(const ConflictRow&, const ConflictRow&) = default;

private:
    ConflictRow(Case kind, std::string text) : kind_(kind), text_(std::move(text)) {}

    Case kind_;
    std::string text_;
    std::optional<int> lineNumber_;
    std::optional<ConflictSide> side_;
    std::optional<ConflictToggleAction> toggleAction_;
    std::optional<ConflictToggleAction> selectAllAction_;
    std::optional<ConflictRowTint> tint_;
    bool isSelected_ = false;
    bool isAllSelected_ = false;
};

}  // namespace nemora
