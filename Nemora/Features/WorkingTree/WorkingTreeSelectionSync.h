#pragma once

#include "Core/Domain/GitFile.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <optional>
#include <string>

namespace nemora {

class RepositorySelectionController;
class WorkingTreeViewModel;

// Keeps the two list selections and the screen's selected file in step: a
// single row in one list clears the other, the single row becomes the
// selected file (a delete conflict asks first), a selected file cleared
// elsewhere drops a single row, a file of the lists opened elsewhere moves the
// single row to it, a reload prunes rows that left their list,
// and a reload the file system asked for recounts the lines. Acts on changes
// only, never on the values found at construction; equal writes notify
// nobody, which ends every round. GUI thread; both must outlive it.
class WorkingTreeSelectionSync final : public QObject {
    Q_OBJECT

public:
    WorkingTreeSelectionSync(WorkingTreeViewModel& model, RepositorySelectionController& selection,
                             QObject* parent = nullptr);

private:
    void handleSelectedRowChange(const std::optional<std::string>& row);
    void handleSelectedUnstagedFile(const GitFile& file);
    void handleSelectedFileChange();

    QCoro::Task<void> openUnlessDeleteConflict(GitFile file);

    WorkingTreeViewModel& model_;
    RepositorySelectionController& selection_;
};

}  // namespace nemora
