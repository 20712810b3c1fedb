/*
 * Keeps the batch's files as rows and, beside them, the set of conflicted paths. status() combines
 * the two when asked, so neither setter has to update the other's data; each only tells the view
 * to read again.
 */
#include "Features/Conflict/Batch/ConflictBatchFileListModel.h"
#include "Core/Utilities/VisibleText.h"

#include <algorithm>

namespace nemora {

ConflictBatchFileListModel::ConflictBatchFileListModel(QObject* parent) : QAbstractListModel(parent) {}

void ConflictBatchFileListModel::setFiles(std::vector<FileProgress> files) {
    // With both ends given, std::equal also compares the lengths: the same paths in another order,
    // or one more file, count as different.
    const bool samePaths = std::equal(files.begin(), files.end(), files_.begin(), files_.end(),
                                      [](const FileProgress& a, const FileProgress& b) {
                                          return a.file.path() == b.file.path();
                                      });
    // A reset makes views drop their selection and current row, so it is kept for a changed list;
    // mere progress only redraws.
    if (!samePaths) {
        beginResetModel();
        files_ = std::move(files);
        endResetModel();
        return;
    }
    files_ = std::move(files);
    redrawAll();
}

void ConflictBatchFileListModel::setConflictedPaths(std::set<std::string> paths) {
    if (paths == conflictedPaths_) return;
    conflictedPaths_ = std::move(paths);
    redrawAll();
}

ConflictBatchRowStatus ConflictBatchFileListModel::status(int row) const {
    const auto& entry = file(row);
    return ConflictBatchRowStatus::of(entry.state, conflictedPaths_.contains(entry.file.path()));
}

int ConflictBatchFileListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(files_.size());
}

QVariant ConflictBatchFileListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    switch (role) {
    case Qt::DisplayRole: return visibleText(QString::fromStdString(file(index.row()).file.path()));
    case Qt::ToolTipRole: return plainToolTip(QString::fromStdString(file(index.row()).file.path()));
    default: return {};
    }
}

void ConflictBatchFileListModel::redrawAll() {
    // Without rows, both indexes below would be invalid.
    if (files_.empty()) return;
    emit dataChanged(index(0), index(rowCount() - 1));
}

}  // namespace nemora
