#pragma once

#include "Core/Domain/Diff/DiffLineModel.h"

#include <QColor>

#include <vector>

namespace nemora {

struct HunkRenderModel;

// Which diff table a pane shows: the one unified table, or the old (left) or
// new (right) side of the split layout.
enum class SectionedDiffTablePane { unified, splitLeft, splitRight };

// The columns of a diff table, left to right; the text column is always last.
enum class DiffTableColumn { oldNum, newNum, num, prefix, divider, text };

const std::vector<DiffTableColumn>& diffTableColumns(SectionedDiffTablePane pane);
int diffTableColumnWidth(DiffTableColumn column);
// The width of every column but the text.
int fixedColumnsWidth(SectionedDiffTablePane pane);
// The table's own background; none for the unified pane.
QColor paneBackgroundColor(SectionedDiffTablePane pane);
const std::vector<DiffLineModel>& paneLines(SectionedDiffTablePane pane, const HunkRenderModel& hunk);
// In the split layout the left header rows carry the titles, the right ones the buttons.
bool showsHunkTitle(SectionedDiffTablePane pane);
bool showsHunkButtons(SectionedDiffTablePane pane);

}  // namespace nemora
