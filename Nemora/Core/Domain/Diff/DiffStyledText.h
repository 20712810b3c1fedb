#pragma once

#include "Core/Domain/Diff/DiffColorRole.h"
#include <kelvane/Diffing/DiffLine.h>
#include <kelvane/Diffing/Segment.h>

#include <memory>
#include <string>
#include <vector>

namespace nemora {

// The text of one diff row: runs that alternate plain and highlighted, and
// the line type that picks their colours. Immutable and shared between rows
// and renders through DiffStyledTextRef; rows compare texts by pointer.
class DiffStyledText {
public:
    using LineType = kelvane::DiffLine::LineType;

    DiffStyledText(std::vector<kelvane::Segment> runs, LineType lineType);

    // The one text of placeholder rows.
    static std::shared_ptr<const DiffStyledText> empty();

    const std::vector<kelvane::Segment>& runs() const { return runs_; }
    LineType lineType() const { return lineType_; }
    std::string plainText() const;

    DiffColorRole textColor() const;
    // The background behind a highlighted run.
    DiffColorRole highlightColor() const;

    // Same line type and same run texts and flags (run ids do not count).
    bool holds(const std::vector<kelvane::Segment>& runs, LineType lineType) const;

private:
    std::vector<kelvane::Segment> runs_;
    LineType lineType_;
};

using DiffStyledTextRef = std::shared_ptr<const DiffStyledText>;

}  // namespace nemora
