/*
 * Holds a pane's rows and answers the view's and delegate's questions about them by role. New rows
 * arrive by reset(), patch(), replaceAll() or replaceQuietly(), which differ in what they tell the
 * views. Setting the hovered row or replacing rows quietly sends no signal, so the caller has to
 * follow with markerChanged() or backgroundsChanged() for the cells it wants repainted.
 */
#include "Features/Conflict/View/ConflictPaneModel.h"

#include "DesignSystem/Tables/LineTableRole.h"
#include "Features/Conflict/View/ConflictPalette.h"

namespace nemora {

ConflictPaneModel::ConflictPaneModel(QObject* parent) : QAbstractTableModel(parent) {}

// Gives null for an index out of range, which the other methods use as their bounds check. The
// pointer goes into rows_, so it must not be kept across a change of rows.
const ConflictRow* ConflictPaneModel::row(int index) const {
    if (index < 0 || index >= static_cast<int>(rows_.size())) return nullptr;
    return &rows_[static_cast<std::size_t>(index)];
}

// With equal counts, each row is compared and copied only if it differs; with another count the
// whole list is copied. Emits nothing: the signals are up to the caller.
void ConflictPaneModel::assign(const std::vector<ConflictRow>& rows) {
    if (rows.size() != rows_.size()) {
        rows_ = rows;
        return;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!(rows_[i] == rows[i])) rows_[i] = rows[i];
    }
}

void ConflictPaneModel::reset(const std::vector<ConflictRow>& rows) {
    beginResetModel();
    assign(rows);
    endResetModel();
}

// The range is in the new rows' numbering, its upper bound exclusive. For range 10 to 13 and delta
// 2, the old hunk was row 10 alone: rows 11 and 12 are announced as inserted, and 10 to 12 are
// then marked changed. For range 10 to 11 and delta -2, old rows 11 and 12 are announced as
// removed.
void ConflictPaneModel::patch(const std::vector<ConflictRow>& rows, const PaneRowChange& change) {
    const int lower = change.range.lowerBound;
    const int upper = change.range.upperBound;
    // Only the hunk's rows are replaced; the rows around it are the same.
    const auto splice = [&] {
        const int oldUpper = upper - change.delta;
        // Bounds that do not fit either list would make the iterators invalid, so all rows are
        // taken instead.
        if (lower < 0 || oldUpper > static_cast<int>(rows_.size()) || upper > static_cast<int>(rows.size())) {
            rows_ = rows;
            return;
        }
        rows_.erase(rows_.begin() + lower, rows_.begin() + oldUpper);
        rows_.insert(rows_.begin() + lower, rows.begin() + lower, rows.begin() + upper);
        if (rows_.size() != rows.size()) rows_ = rows;
    };
    if (change.delta > 0) {
        beginInsertRows({}, upper - change.delta, upper - 1);
        splice();
        endInsertRows();
    } else if (change.delta < 0) {
        beginRemoveRows({}, upper, upper - change.delta - 1);
        splice();
        endRemoveRows();
    } else {
        splice();
    }
    // A hunk left without rows has no cell to report.
    if (upper > lower) emit dataChanged(index(lower, 0), index(upper - 1, columnTotal - 1));
}

void ConflictPaneModel::replaceAll(const std::vector<ConflictRow>& rows) {
    if (rows.size() != rows_.size()) {
        reset(rows);
        return;
    }
    assign(rows);
    if (!rows_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnTotal - 1));
}

void ConflictPaneModel::replaceQuietly(const std::vector<ConflictRow>& rows) {
    assign(rows);
}

void ConflictPaneModel::markerChanged(int row) {
    // The parameter hides the method of the same name, hence this->.
    if (!this->row(row)) return;
    const QModelIndex cell = index(row, markerColumn);
    emit dataChanged(cell, cell, {MarkerShownRole});
}

void ConflictPaneModel::backgroundsChanged(int first, int last) {
    if (first > last || !row(first) || !row(last)) return;
    emit dataChanged(index(first, 0), index(last, columnTotal - 1), {RowBackgroundRole});
}

int ConflictPaneModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ConflictPaneModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columnTotal;
}

Qt::ItemFlags ConflictPaneModel::flags(const QModelIndex& index) const {
    // Enabled so that clicks reach the delegate; nothing is selectable.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

QVariant ConflictPaneModel::data(const QModelIndex& index, int role) const {
    const ConflictRow* entry = row(index.row());
    if (!entry) return {};
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == numberColumn) {
            // Output rows have no line number of their own: the row's place is its line.
            return QString::number(entry->lineNumber().value_or(index.row() + 1));
        }
        if (index.column() == textColumn) {
            return QString::fromUtf8(entry->text().data(), static_cast<qsizetype>(entry->text().size()));
        }
        return {};
    case RowBackgroundRole:
        if (const auto color = ConflictPalette::color(entry->tint())) return QVariant::fromValue(*color);
        return {};
    case HasCheckboxRole: return entry->selectAllAction().has_value();
    case CheckboxOnRole: return entry->isAllHunkSelected();
    case MarkerShownRole:
        // The marker gives way under the mouse only if the row has a toggle action; a chosen row
        // without one keeps it.
        return entry->isHunkSelected() && !(entry->toggleAction() && index.row() == hoveredRow_);
    default: return {};
    }
}

}  // namespace nemora
