/*
 * Flattens a list of hunks into table rows that store only a kind and indices, and answers lookups
 * by following those indices back into the hunks. updateHunks() is the one place where content
 * changes: it builds the new rows, compares them with the old, then replaces hunks and rows
 * together, because the indices mean nothing against another list. row(), hunkModel() and
 * lineModel() do the range checks for the rest and return pointers into that storage, so a pointer
 * must not be kept across an update. Which lines and columns exist depends on the pane fixed at
 * construction.
 */
#include "Features/Diff/SectionedDiffTableModel.h"

#include "DesignSystem/Tables/LineTableMetrics.h"

#include <algorithm>

namespace nemora {

namespace {

// Display columns of a UTF-8 line; plain ASCII, by far the common case, is
// counted without converting it.
int visualColumns(const std::string& text) {
    int count = 0;
    for (unsigned char c : text) {
        // A byte of 0x80 or more belongs to a multi-byte character, so bytes no longer equal
        // columns. The whole line is then counted again from its start, and the partial count is
        // dropped.
        if (c >= 0x80 || c == '\r') {
            return LineTableMetrics::visualColumnCount(
                QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), LineTableMetrics::tabWidth);
        }
        // At a tab width of 8, "a\tb" counts 1, then 8, then 9.
        count = c == '\t' ? count + LineTableMetrics::tabWidth - count % LineTableMetrics::tabWidth : count + 1;
    }
    return count;
}

QString number(const std::optional<std::int64_t>& value) {
    return value ? QString::number(*value) : QString();
}

}  // namespace

SectionedDiffTableModel::SectionedDiffTableModel(SectionedDiffTablePane pane, QObject* parent)
    : QAbstractTableModel(parent), pane_(pane), columns_(diffTableColumns(pane)) {}

std::vector<SectionedDiffTableRow> SectionedDiffTableModel::makeRows(const std::vector<HunkRenderModel>& hunks) const {
    std::size_t count = 1;
    for (const HunkRenderModel& hunk : hunks) count += 1 + paneLines(pane_, hunk).size();
    std::vector<SectionedDiffTableRow> rows;
    rows.reserve(count);
    for (std::size_t i = 0; i < hunks.size(); ++i) {
        const int hunkIndex = static_cast<int>(i);
        rows.push_back({SectionedDiffTableRow::Kind::hunk, hunkIndex, -1});
        const std::size_t lines = paneLines(pane_, hunks[i]).size();
        for (std::size_t line = 0; line < lines; ++line) {
            rows.push_back({SectionedDiffTableRow::Kind::line, hunkIndex, static_cast<int>(line)});
        }
    }
    // The -1 indices make hunkModel() and lineModel() return null for this row.
    rows.push_back({SectionedDiffTableRow::Kind::bottomPadding, -1, -1});
    return rows;
}

// Rows are equal when each shows the same thing: the same hunk id and header,
// or an equal line model.
bool SectionedDiffTableModel::sameRows(const std::vector<HunkRenderModel>& hunks,
                                       const std::vector<SectionedDiffTableRow>& rows) const {
    // Also guards the loop, which indexes both lists with the same i.
    if (rows.size() != rows_.size()) return false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const SectionedDiffTableRow& a = rows_[i];
        const SectionedDiffTableRow& b = rows[i];
        // Line indices need no check of their own: both lists count lines up from 0 after each
        // header, so rows at the same position with equal kinds so far have equal line indices.
        // Padding rows match by kind alone.
        if (a.kind != b.kind || a.hunkIndex != b.hunkIndex) return false;
        if (a.kind == SectionedDiffTableRow::Kind::hunk) {
            const auto& oldHunk = hunks_[static_cast<std::size_t>(a.hunkIndex)].hunk;
            const auto& newHunk = hunks[static_cast<std::size_t>(b.hunkIndex)].hunk;
            if (oldHunk.id != newHunk.id || oldHunk.header != newHunk.header) return false;
        } else if (a.kind == SectionedDiffTableRow::Kind::line) {
            const auto& oldLine = paneLines(pane_, hunks_[static_cast<std::size_t>(a.hunkIndex)])[static_cast<std::size_t>(a.lineIndex)];
            const auto& newLine = paneLines(pane_, hunks[static_cast<std::size_t>(b.hunkIndex)])[static_cast<std::size_t>(b.lineIndex)];
            if (!(oldLine == newLine)) return false;
        }
    }
    return true;
}

SectionedDiffTableModel::Update SectionedDiffTableModel::updateHunks(std::vector<HunkRenderModel> hunks) {
    std::vector<SectionedDiffTableRow> rows = makeRows(hunks);
    Update update;
    // Has to run before the moves below, as it reads the old hunks_ and rows_ next to the new
    // ones.
    update.changed = !sameRows(hunks, rows);
    // rows_ starts out empty and a built list has at least the padding row, so the first update
    // always resets, even with no hunks.
    update.reset = rows.size() != rows_.size();
    if (update.reset) beginResetModel();
    // The new hunks are taken even when nothing changed. Without a reset no model signal is sent,
    // so the caller has to use the returned flags to decide what to repaint.
    hunks_ = std::move(hunks);
    rows_ = std::move(rows);
    maxColumns_ = 0;
    for (const HunkRenderModel& hunk : hunks_) {
        for (const DiffLineModel& line : paneLines(pane_, hunk)) {
            // Each line needs a text object here, placeholders included, since the pointer is
            // followed unchecked. The maximum is found again from 0, so it can shrink, and it is
            // ready before endResetModel() lets views read it.
            maxColumns_ = std::max(maxColumns_, visualColumns(line.text->plainText()));
        }
    }
    if (update.reset) endResetModel();
    return update;
}

const SectionedDiffTableRow* SectionedDiffTableModel::row(int row) const {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return nullptr;
    return &rows_[static_cast<std::size_t>(row)];
}

// Works for header and line rows alike, giving a line row the hunk it belongs to.
const HunkRenderModel* SectionedDiffTableModel::hunkModel(int row) const {
    const SectionedDiffTableRow* found = this->row(row);
    if (!found || found->hunkIndex < 0 || found->hunkIndex >= static_cast<int>(hunks_.size())) return nullptr;
    return &hunks_[static_cast<std::size_t>(found->hunkIndex)];
}

const DiffLineModel* SectionedDiffTableModel::lineModel(int row) const {
    const SectionedDiffTableRow* found = this->row(row);
    // The kind is tested first because a header row has a valid hunk but a line index of -1.
    if (!found || found->kind != SectionedDiffTableRow::Kind::line) return nullptr;
    const HunkRenderModel* hunk = hunkModel(row);
    if (!hunk) return nullptr;
    const auto& lines = paneLines(pane_, *hunk);
    if (found->lineIndex < 0 || found->lineIndex >= static_cast<int>(lines.size())) return nullptr;
    return &lines[static_cast<std::size_t>(found->lineIndex)];
}

int SectionedDiffTableModel::rowHeight(int row) const {
    const SectionedDiffTableRow* found = this->row(row);
    // Outside the rows this falls back to the line height, so callers always get a usable value.
    return found ? found->height() : SectionedDiffTableRow::lineHeight;
}

// Gives the position of a column kind in this pane, or -1 when the pane does not have it; callers
// must check before using it as an index.
int SectionedDiffTableModel::column(DiffTableColumn column) const {
    const auto found = std::find(columns_.begin(), columns_.end(), column);
    return found == columns_.end() ? -1 : static_cast<int>(found - columns_.begin());
}

DiffTableColumn SectionedDiffTableModel::columnKind(int column) const {
    // An unknown position counts as text, so the switches over the kind need no case for a missing
    // column.
    if (column < 0 || column >= static_cast<int>(columns_.size())) return DiffTableColumn::text;
    return columns_[static_cast<std::size_t>(column)];
}

int SectionedDiffTableModel::rowCount(const QModelIndex& parent) const {
    // In a table model cells have no children, so a valid parent must report 0 rows.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int SectionedDiffTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant SectionedDiffTableModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    const SectionedDiffTableRow* found = row(index.row());
    if (!found) return {};
    if (found->kind == SectionedDiffTableRow::Kind::hunk) {
        const HunkRenderModel* hunk = hunkModel(index.row());
        // The header text appears once per row; the other columns give an empty string, so it is
        // not repeated across the table.
        return index.column() == 0 && hunk ? QString::fromStdString(hunk->hunk.header) : QString();
    }
    const DiffLineModel* line = lineModel(index.row());
    if (!line) return {};
    switch (columnKind(index.column())) {
    case DiffTableColumn::oldNum: return number(line->oldNum);
    case DiffTableColumn::newNum: return number(line->newNum);
    case DiffTableColumn::num:
        return number(pane_ == SectionedDiffTablePane::splitRight ? line->newNum : line->oldNum);
    case DiffTableColumn::prefix: return QString::fromStdString(line->prefix);
    case DiffTableColumn::divider: return QString();
    // Placeholders give no text here, although their text does count towards maxColumns_.
    case DiffTableColumn::text: return line->isPlaceholder ? QString() : QString::fromStdString(line->text->plainText());
    }
    return {};
}

}  // namespace nemora
