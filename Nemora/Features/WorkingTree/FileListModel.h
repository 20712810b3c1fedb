#pragma once

#include "Core/Domain/GitFile.h"

#include <QAbstractListModel>
#include <QItemSelection>

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace nemora {

// The rows of one file list, keyed by GitFile::id(). A new list with the
// same ids in the same order only redraws; any other change resets. Turns
// row selections into id sets and back, in ranges, so that large lists stay
// quick to select in.
class FileListModel : public QAbstractListModel {
    Q_OBJECT

public:
    using RowSet = std::unordered_set<std::string>;

    explicit FileListModel(QObject* parent = nullptr);

    void setFiles(std::vector<GitFile> files);
    const std::vector<GitFile>& files() const { return files_; }
    const GitFile* file(int row) const;
    // -1 when the id is not listed.
    int row(const std::string& id) const;

    // The ids of the selected rows.
    RowSet ids(const QItemSelection& selection) const;
    // The listed ones of `ids`, as few ranges as rows allow.
    QItemSelection selection(const RowSet& ids) const;
    // The listed files among `ids`, in list order.
    std::vector<GitFile> filesIn(const RowSet& ids) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    // The row of each id, made on the first lookup that needs it: a list of
    // 100,000 rows shows without 100,000 ids being built.
    const std::unordered_map<std::string, int>& rowsById() const;
    // The listed rows of `ids`, sorted.
    std::vector<int> rowsOf(const RowSet& ids) const;

    std::vector<GitFile> files_;
    mutable std::unordered_map<std::string, int> rows_;
    mutable bool rowsMade_ = false;
};

}  // namespace nemora
