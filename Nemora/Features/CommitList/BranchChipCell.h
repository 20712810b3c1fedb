#pragma once

#include "Core/Domain/BranchChipDisplay.h"
#include "DesignSystem/Components/RefChipPainter.h"

#include <QRect>

#include <optional>
#include <vector>

class QColor;
class QFont;
class QPainter;
class QPalette;

namespace nemora {

struct BranchRowConfiguration;
struct CommitTableRow;

// The branch column of one commit row as painted and hit-tested: the one
// chip shown (the "HEAD" chip of a detached HEAD, else the first chip the
// rules leave) and the "+N" badge counting the other listed chips. The
// delegate paints it and the table asks it what lies under the pointer, from
// the same numbers, so what is hit is what is drawn.
struct BranchChipCell {
    static constexpr int leading = 6;
    static constexpr int spacing = 6;

    // Absent for a commit without refs: an empty cell.
    std::optional<BranchChipDisplay> shown;
    RefChipPainter::Chip chip;
    bool isDestructiveLoading = false;
    // The chips the row shows and the ones its popover lists.
    std::vector<BranchChipDisplay> chips;
    std::vector<BranchChipDisplay> filteredChips;
    int badgeCount = 0;
    QRect chipRect;
    // Empty when no badge is drawn.
    QRect badgeRect;

    static BranchChipCell make(const CommitTableRow& row, const BranchRowConfiguration& config, bool isPopoverOwner,
                               const QRect& cell, const QFont& font);

    // How a chip of `commitID` is drawn, in a row or in the popover.
    static RefChipPainter::Chip chipFor(const BranchChipDisplay& display, const std::string& commitID,
                                        const BranchRowConfiguration& config);
    static QString badgeText(int count);
    static QFont badgeFont(const QFont& base);
    static void paintBadge(QPainter& painter, const QRect& rect, int count, const QPalette& palette);

    void paint(QPainter& painter, const QPalette& palette, const QColor& accent) const;
};

}  // namespace nemora
