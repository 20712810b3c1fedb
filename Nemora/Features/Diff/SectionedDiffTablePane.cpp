/*
 * Decides what a diff table pane looks like and lists: its columns and their widths, its
 * background tint, which of a hunk's line lists it draws, and which header parts it shows. The
 * functions keep no state between calls. fixedColumnsWidth() is built from the column list and the
 * single widths, so a column added to a list is counted there without further changes.
 */
#include "Features/Diff/SectionedDiffTablePane.h"

#include "DesignSystem/DesignKit.h"
#include "Features/Diff/HunkRenderModel.h"

namespace nemora {

namespace {

QColor withAlpha(QColor color, int alpha) {
    color.setAlpha(alpha);
    return color;
}

}  // namespace

const std::vector<DiffTableColumn>& diffTableColumns(SectionedDiffTablePane pane) {
    using enum DiffTableColumn;
    // Static because callers receive a reference, which must stay valid after the return.
    static const std::vector<DiffTableColumn> unified{oldNum, newNum, prefix, divider, text};
    static const std::vector<DiffTableColumn> split{num, prefix, divider, text};
    return pane == SectionedDiffTablePane::unified ? unified : split;
}

int diffTableColumnWidth(DiffTableColumn column) {
    switch (column) {
    case DiffTableColumn::oldNum:
    case DiffTableColumn::newNum:
    case DiffTableColumn::num:
        return 36;
    case DiffTableColumn::prefix:
        return 14;
    case DiffTableColumn::divider:
        return 1;
    case DiffTableColumn::text:
        return 100;
    }
    return 0;
}

int fixedColumnsWidth(SectionedDiffTablePane pane) {
    // Unified gives 36 + 36 + 14 + 1 = 87, a split side 36 + 14 + 1 = 51.
    int width = 0;
    for (DiffTableColumn column : diffTableColumns(pane)) {
        if (column != DiffTableColumn::text) width += diffTableColumnWidth(column);
    }
    return width;
}

QColor paneBackgroundColor(SectionedDiffTablePane pane) {
    switch (pane) {
    case SectionedDiffTablePane::unified:
        return Qt::transparent;
    case SectionedDiffTablePane::splitLeft:
        // An alpha of 13 out of 255 is a tint of about 5 percent.
        return withAlpha(DesignKit::Color::red(), 13);
    case SectionedDiffTablePane::splitRight:
        return withAlpha(DesignKit::Color::green(), 13);
    }
    return Qt::transparent;
}

const std::vector<DiffLineModel>& paneLines(SectionedDiffTablePane pane, const HunkRenderModel& hunk) {
    switch (pane) {
    case SectionedDiffTablePane::splitLeft:
        return hunk.splitLeftLines;
    case SectionedDiffTablePane::splitRight:
        return hunk.splitRightLines;
    case SectionedDiffTablePane::unified:
        break;
    }
    // The result refers into `hunk`, so it must not outlive it.
    return hunk.unifiedDiffLines;
}

bool showsHunkTitle(SectionedDiffTablePane pane) {
    return pane != SectionedDiffTablePane::splitRight;
}

bool showsHunkButtons(SectionedDiffTablePane pane) {
    return pane != SectionedDiffTablePane::splitLeft;
}

}  // namespace nemora
