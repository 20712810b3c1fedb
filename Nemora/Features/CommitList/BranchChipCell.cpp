/*
 * Lays out and paints the branch column of one commit row. One pass picks the chip, its look, the
 * badge count and both rectangles; painting then works from that result and adds only the colours.
 * When the cell is narrow the badge keeps its full width and the chip gives way. The look of a
 * chip is worked out apart from the layout, so it can also be had for a chip outside a cell.
 */
#include "Features/CommitList/BranchChipCell.h"

#include "DesignSystem/ColorResource.h"
#include "DesignSystem/Components/CapsuleStripCache.h"
#include "DesignSystem/DesignKit.h"
#include "Features/CommitList/BranchRowConfiguration.h"
#include "Features/CommitList/CommitTableRow.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace nemora {

namespace {

// Padding on one side of the badge text, so the layout adds it twice.
constexpr int badgeHorizontalPadding = 4;
constexpr int badgeVerticalPadding = 2;

}  // namespace

// The deleted look outranks the checked-out one, and a chip that is neither keeps the default
// style. The detached HEAD test looks at the commit and not the ref, so every chip on that commit
// counts as current.
RefChipPainter::Chip BranchChipCell::chipFor(const BranchChipDisplay& display, const std::string& commitID,
                                             const BranchRowConfiguration& config) {
    RefChipPainter::Chip chip;
    chip.ref = display.ref;
    chip.isSynced = display.isSynced;
    const bool isCurrent = (config.currentBranchName && *config.currentBranchName == display.ref.name) ||
                           config.isDetachedHead(commitID);
    if (config.isDeleted(display)) {
        chip.style = RefChipPainter::Style::deleted;
    } else if (isCurrent) {
        chip.style = RefChipPainter::Style::checkedOut;
    }
    chip.isLoading = config.isLoading(display);
    return chip;
}

BranchChipCell BranchChipCell::make(const CommitTableRow& row, const BranchRowConfiguration& config,
                                    bool isPopoverOwner, const QRect& cell, const QFont& font) {
    BranchChipCell result;
    const CommitDisplayPayload& payload = row.payload;
    result.chips = config.displayChips(payload.chips);
    result.filteredChips = config.displayFilteredChips(payload);
    // Counted before the rules hide or add anything.
    result.badgeCount = payload.filteredChips.empty() ? 0 : static_cast<int>(payload.filteredChips.size()) - 1;
    // The HEAD chip is made up here and takes the place of the first chip even when the commit has
    // branches; those stay in the chip lists.
    if (payload.isDetachedHead) {
        result.shown = BranchChipDisplay{kelvane::GitRef("HEAD", row.id(), kelvane::RefType::localBranch), false};
    } else if (!result.chips.empty()) {
        result.shown = result.chips.front();
    }
    // Both rectangles stay empty here, though the lists and the count are already filled in.
    if (!result.shown) return result;

    result.chip = chipFor(*result.shown, row.id(), config);
    result.isDestructiveLoading = config.isDestructiveLoading(*result.shown);
    // The row that owns the open popover draws no badge, but badgeCount keeps its value.
    const bool showsBadge = result.badgeCount > 0 && !isPopoverOwner;
    QSize badgeSize;
    if (showsBadge) {
        // paintBadge derives its font from the painter's, so the painter must carry the font
        // passed in here for the text to fit.
        const QFontMetrics metrics(badgeFont(font));
        badgeSize = QSize(metrics.horizontalAdvance(badgeText(result.badgeCount)) + 2 * badgeHorizontalPadding,
                          metrics.height() + 2 * badgeVerticalPadding);
    }
    const QSize wanted = RefChipPainter::sizeHint(result.chip, font);
    // In a cell 120 wide with a badge of 24, room is 120 - 6 - 30 - 6 = 78, so a chip that wants
    // 100 gets 78. At a width of 40 room would be -2, which the next line raises to 0.
    const int room = cell.width() - leading - (showsBadge ? spacing + badgeSize.width() : 0) - leading;
    const int width = std::max(0, std::min(wanted.width(), room));
    const int height = std::min(wanted.height(), cell.height());
    result.chipRect = QRect(cell.left() + leading, cell.top() + (cell.height() - height) / 2, width, height);
    if (showsBadge) {
        // QRect::right() is the last pixel inside, hence the + 1. In the example above, with the
        // cell at 0, the chip ends at pixel 83 and the badge starts at 90 and leaves 6 free at the
        // right.
        result.badgeRect = QRect(result.chipRect.right() + 1 + spacing,
                                 cell.top() + (cell.height() - badgeSize.height()) / 2, badgeSize.width(),
                                 badgeSize.height());
    }
    return result;
}

QString BranchChipCell::badgeText(int count) {
    return QStringLiteral("+%1").arg(count);
}

// A base of 10 points gives 8, while 8 would give 6.4 and is held at 7. A font sized in pixels
// reports -1 points and gets 7 as well.
QFont BranchChipCell::badgeFont(const QFont& base) {
    QFont font = base;
    // The smallest caption size.
    font.setPointSizeF(std::max(7.0, base.pointSizeF() * 0.8));
    return font;
}

void BranchChipCell::paintBadge(QPainter& painter, const QRect& rect, int count, const QPalette& palette) {
    QColor fill = palette.color(QPalette::WindowText);
    fill.setAlphaF(0.2f);
    // The key holds the fill with its alpha, so another palette colour asks for another strip. The
    // count is drawn separately below and need not be in the key.
    CapsuleStripCache::draw(painter, rect, QStringLiteral("badge:") + fill.name(QColor::HexArgb), {},
                            [fill](QPainter& p, const QRect& r) {
                                p.setRenderHint(QPainter::Antialiasing);
                                QPainterPath path;
                                path.addRoundedRect(QRectF(r), r.height() / 2.0, r.height() / 2.0);
                                p.fillPath(path, fill);
                            });
    // Without the restore the smaller font would stay on the painter, and the next badge would
    // shrink it again.
    painter.save();
    painter.setFont(badgeFont(painter.font()));
    painter.setPen(palette.color(QPalette::WindowText));
    painter.drawText(rect, Qt::AlignCenter, badgeText(count));
    painter.restore();
}

void BranchChipCell::paint(QPainter& painter, const QPalette& palette, const QColor& accent) const {
    if (!shown) return;
    RefChipPainter::Chip painted = chip;
    painted.accentColor = isDestructiveLoading ? DesignKit::Color::red() : accent;
    painted.isDark = ColorResource::isDark(palette);
    RefChipPainter::paint(painter, chipRect, painted, palette);
    // Tests the rectangle and not the count, which can be positive with no badge laid out.
    if (!badgeRect.isEmpty()) paintBadge(painter, badgeRect, badgeCount, palette);
}

}  // namespace nemora
