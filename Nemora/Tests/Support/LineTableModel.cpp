/*
 * Holds rows in memory and serves them to Qt views through data(). Replacing the rows resets the
 * model, while a background change reaches views as dataChanged across that row's columns.
 */
#include "Support/LineTableModel.h"

#include "Core/Utilities/Observable.h"
#include "DesignSystem/Tables/LineTableRole.h"

namespace nemora {

LineTableModel::LineTableModel(int columnCount, QObject* parent)
    : QAbstractTableModel(parent), columnCount_(columnCount) {}

void LineTableModel::setRows(std::vector<Row> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

std::optional<RowBackground> LineTableModel::rowBackground(int row) const {
    if (row < 0 || row >= rowCount()) return std::nullopt;
    return rows_[static_cast<std::size_t>(row)].background;
}

void LineTableModel::setRowBackground(int row, std::optional<RowBackground> background) {
    if (row < 0 || row >= rowCount()) return;
    if (!assignIfChanged(rows_[static_cast<std::size_t>(row)].background, std::move(background))) return;
    // With no columns, columnCount_ - 1 would be -1 and name no cell, so the colour is stored
    // without a signal.
    if (columnCount_ == 0) return;
    emit dataChanged(index(row, 0), index(row, columnCount_ - 1), {RowBackgroundRole});
}

int LineTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and a table's cells have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int LineTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columnCount_;
}

QVariant LineTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        // A row may hold fewer cells than the table has columns: with two cells, column 2 shows
        // empty text.
        return index.column() < row.cells.size() ? row.cells[index.column()] : QString();
    case RowBackgroundRole:
        return row.background ? QVariant::fromValue(*row.background) : QVariant();
    default:
        return {};
    }
}

}  // namespace nemora
