/*
 * Holds the files of one list and translates between row numbers and file ids in both directions.
 * setFiles() either swaps the files in place and signals the changed span, or resets the model and
 * drops the id table. selection() and filesIn() both go through rowsOf(), which turns an unordered
 * set of ids into sorted rows, by a scan for tiny sets or through the table that rowsById() fills
 * on demand.
 */
#include "Features/WorkingTree/FileListModel.h"
#include "Core/Utilities/VisibleText.h"

#include <algorithm>

namespace nemora {

FileListModel::FileListModel(QObject* parent) : QAbstractListModel(parent) {}

void FileListModel::setFiles(std::vector<GitFile> files) {
    // The sizes are compared first because std::equal is given no end for files_ and would read
    // past it if the new list were longer.
    const bool sameRows = files.size() == files_.size() &&
                          std::equal(files.begin(), files.end(), files_.begin(), [](const GitFile& a, const GitFile& b) {
                              return a.kind() == b.kind() && a.path() == b.path();
                          });
    if (sameRows) {
        int first = -1;
        int last = -1;
        // One span covers the outermost changes: if rows 2 and 7 differ, rows 2 to 7 are
        // signalled, the unchanged ones between them too. If nothing differs, first stays -1 and
        // no signal goes out.
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (files[i] == files_[i]) continue;
            if (first < 0) first = static_cast<int>(i);
            last = static_cast<int>(i);
        }
        // Stored before the signal, since views read data() while handling it. The id table is
        // kept because no row has moved.
        files_ = std::move(files);
        if (first >= 0) emit dataChanged(index(first), index(last));
        return;
    }
    beginResetModel();
    files_ = std::move(files);
    // The table holds the old row numbers, so it must be gone before endResetModel() lets views
    // and slots ask for rows again.
    rows_.clear();
    rowsMade_ = false;
    endResetModel();
}

const std::unordered_map<std::string, int>& FileListModel::rowsById() const {
    if (!rowsMade_) {
        rows_.reserve(files_.size());
        // emplace() leaves an existing entry alone, so an id listed twice maps to its first row.
        for (std::size_t i = 0; i < files_.size(); ++i) rows_.emplace(files_[i].id(), static_cast<int>(i));
        rowsMade_ = true;
    }
    return rows_;
}

std::vector<int> FileListModel::rowsOf(const RowSet& ids) const {
    std::vector<int> rows;
    rows.reserve(ids.size());
    if (!rowsMade_ && ids.size() <= 2) {
        // A click or two: scanning the rows is quicker than building the
        // table of ids.
        for (const auto& id : ids) {
            const auto found =
                std::find_if(files_.begin(), files_.end(), [&](const GitFile& file) { return file.hasId(id); });
            if (found != files_.end()) rows.push_back(static_cast<int>(found - files_.begin()));
        }
    } else {
        for (const auto& id : ids) {
            const int listed = row(id);
            if (listed >= 0) rows.push_back(listed);
        }
    }
    // The set has no order of its own; selection() needs neighbouring rows side by side, and
    // filesIn() returns its files in list order.
    std::sort(rows.begin(), rows.end());
    return rows;
}

const GitFile* FileListModel::file(int row) const {
    if (row < 0 || row >= static_cast<int>(files_.size())) return nullptr;
    return &files_[static_cast<std::size_t>(row)];
}

int FileListModel::row(const std::string& id) const {
    const auto& rows = rowsById();
    const auto found = rows.find(id);
    return found == rows.end() ? -1 : found->second;
}

FileListModel::RowSet FileListModel::ids(const QItemSelection& selection) const {
    RowSet result;
    for (const QItemSelectionRange& range : selection) {
        if (range.model() != this) continue;
        for (int row = range.top(); row <= range.bottom(); ++row) {
            if (const GitFile* listed = file(row)) result.insert(listed->id());
        }
    }
    return result;
}

QItemSelection FileListModel::selection(const RowSet& ids) const {
    const std::vector<int> rows = rowsOf(ids);
    QItemSelection result;
    for (std::size_t i = 0; i < rows.size();) {
        // Extends the range while the next row follows directly: rows 1, 2, 3 and 7 become two
        // ranges, 1 to 3 and 7 alone.
        std::size_t end = i;
        while (end + 1 < rows.size() && rows[end + 1] == rows[end] + 1) ++end;
        result.select(index(rows[i]), index(rows[end]));
        i = end + 1;
    }
    return result;
}

std::vector<GitFile> FileListModel::filesIn(const RowSet& ids) const {
    const std::vector<int> rows = rowsOf(ids);
    std::vector<GitFile> result;
    result.reserve(rows.size());
    for (int listed : rows) result.push_back(files_[static_cast<std::size_t>(listed)]);
    return result;
}

int FileListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(files_.size());
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
    const GitFile* listed = file(index.row());
    if (!listed || index.column() != 0) return {};
    if (role == Qt::DisplayRole) return visibleText(QString::fromStdString(listed->path()));
    if (role == Qt::ToolTipRole) return plainToolTip(QString::fromStdString(listed->path()));
    return {};
}

}  // namespace nemora
