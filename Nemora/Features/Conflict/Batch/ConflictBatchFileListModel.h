#pragma once

#include "Core/Git/ConflictBatchResolveProgress.h"
#include "Features/Conflict/Batch/ConflictBatchRowStatus.h"

#include <QAbstractListModel>

#include <set>
#include <string>
#include <vector>

namespace nemora {

// The batch's files as list rows, in the batch's order, each with the status
// its state and the working tree's remaining conflicts give it. A change that
// keeps the paths in place redraws the rows; any other resets the list.
class ConflictBatchFileListModel : public QAbstractListModel {
    Q_OBJECT

public:
    using FileProgress = ConflictBatchResolveProgress::FileProgress;

    explicit ConflictBatchFileListModel(QObject* parent = nullptr);

    void setFiles(std::vector<FileProgress> files);
    void setConflictedPaths(std::set<std::string> paths);

    const FileProgress& file(int row) const { return files_.at(static_cast<std::size_t>(row)); }
    ConflictBatchRowStatus status(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    void redrawAll();

    std::vector<FileProgress> files_;
    std::set<std::string> conflictedPaths_;
};

}  // namespace nemora
