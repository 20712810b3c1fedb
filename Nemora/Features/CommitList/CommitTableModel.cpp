/*
 * Holds its own copy of the rows and replays a published change on it between Qt's begin and end
 * calls, so attached views can keep selection and scroll position. apply removes by old indexes,
 * inserts by new ones and then overwrites updated rows; that order makes the indexes valid. Where
 * the counts do not work out, it falls back to reset. The avatar column is optional, so column
 * numbers are translated through columnKind and columnOf.
 */
#include "Features/CommitList/CommitTableModel.h"

#include "Core/Utilities/Localized.h"
#include "Core/Utilities/VisibleText.h"
#include "Features/CommitList/CommitTableRowsChange.h"

#include <algorithm>

namespace nemora {

CommitTableModel::CommitTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// A linear scan from the front, so the cost grows with the length of the history.
int CommitTableModel::rowOf(const std::string& id) const {
    for (std::size_t index = 0; index < rows_.size(); ++index) {
        if (rows_[index].id() == id) return static_cast<int>(index);
    }
    return -1;
}

void CommitTableModel::reset(const std::vector<CommitTableRow>& rows) {
    beginResetModel();
    rows_ = rows;
    endResetModel();
}

void CommitTableModel::apply(const std::vector<CommitTableRow>& rows, const CommitTableRowsChange& change) {
    // Matching counts are a cheap test that the change starts from the list held here and ends at
    // the one passed in.
    const bool fits = !change.isReset && change.previousCount == static_cast<int>(rows_.size()) &&
                      change.count == static_cast<int>(rows.size());
    if (!fits) {
        reset(rows);
        return;
    }
    // Ranges of the old list, taken from the back so the earlier ones keep their indexes.
    for (auto range = change.removed.rbegin(); range != change.removed.rend(); ++range) {
        // Ranges exclude their upper bound while Qt wants the last row itself: 4 to 6 removes rows
        // 4 and 5. With a second range 1 to 2, row 1 goes afterwards, its index untouched.
        beginRemoveRows({}, range->lowerBound, range->upperBound - 1);
        rows_.erase(rows_.begin() + range->lowerBound, rows_.begin() + range->upperBound);
        endRemoveRows();
    }
    // Ranges of the new list, from the front: everything before each is in place.
    for (const IndexRange& range : change.inserted) {
        // A start beyond the end means rows before it are missing, and the insert position would
        // be invalid.
        if (range.lowerBound > static_cast<int>(rows_.size())) {
            reset(rows);
            return;
        }
        beginInsertRows({}, range.lowerBound, range.upperBound - 1);
        // Holding A, C with A, B, C as the new list, range 1 to 2 copies B in before C.
        rows_.insert(rows_.begin() + range.lowerBound, rows.begin() + range.lowerBound, rows.begin() + range.upperBound);
        endInsertRows();
    }
    // The updates below write by new index into rows_, so both lists must have the same length
    // first.
    if (rows_.size() != rows.size()) {
        reset(rows);
        return;
    }
    // The other kept rows are equal to the new ones already.
    const int lastColumn = columnCount() - 1;
    for (const IndexRange& range : change.updated) {
        std::copy(rows.begin() + range.lowerBound, rows.begin() + range.upperBound, rows_.begin() + range.lowerBound);
        emit dataChanged(index(range.lowerBound, 0), index(range.upperBound - 1, lastColumn));
    }
}

void CommitTableModel::setShowsAvatars(bool shows) {
    if (shows == showsAvatars_) return;
    const int column = 1;
    if (shows) {
        beginInsertColumns({}, column, column);
        // Flipped between begin and end because columnCount() reads it: views must see the old
        // count before and the new one after.
        showsAvatars_ = true;
        endInsertColumns();
    } else {
        beginRemoveColumns({}, column, column);
        showsAvatars_ = false;
        endRemoveColumns();
    }
}

CommitTableModel::Column CommitTableModel::columnKind(int column) const {
    if (column == 0) return Column::branch;
    if (showsAvatars_ && column == 1) return Column::avatar;
    // The message is column 2 with avatars shown and 1 without.
    return Column::message;
}

int CommitTableModel::columnOf(Column column) const {
    switch (column) {
    case Column::branch: return 0;
    case Column::avatar: return showsAvatars_ ? 1 : -1;
    case Column::message: return showsAvatars_ ? 2 : 1;
    }
    return -1;
}

int CommitTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells in a flat table have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int CommitTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : (showsAvatars_ ? 3 : 2);
}

QVariant CommitTableModel::data(const QModelIndex& index, int role) const {
    // Checked first because row() indexes the vector without a bounds check.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const kelvane::Commit& commit = *row(index.row()).commit;
    if (columnKind(index.column()) != Column::message) return {};
    switch (role) {
    case Qt::DisplayRole: return visibleText(QString::fromStdString(commit.title));
    case Qt::ToolTipRole:
        if (commit.body.empty()) return {};
        return plainToolTip(QString::fromStdString(commit.body), LineBreaks::keep);
    default: return {};
    }
}

QVariant CommitTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (columnKind(section)) {
    case Column::branch: return Localized(QStringLiteral("commitList.view.branchColumn"));
    case Column::avatar: return QString();
    case Column::message: return Localized(QStringLiteral("commitList.view.commitMessageColumn"));
    }
    return {};
}

}  // namespace nemora
