#pragma once

#include "Core/Git/EngineClient.h"
#include "Core/Managers/CommitSearch.h"

#include <kelvane/Models/Commit.h>
#include <kelvane/Protocols/GitRepositoryProtocol.h>

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace nemora {

class BranchManager;
class GitActionHistory;

// The loaded history of one open repository (ids newest first as
// `git log --all --date-order` lists them, and the commits by id), the
// selected commit, and the operations that create commits with their undo.
class CommitManager : public QObject {
    Q_OBJECT

public:
    using CommitIndex = std::unordered_map<std::string, kelvane::Commit>;

    // The undo entries move the branch back through `branchManager`.
    CommitManager(std::shared_ptr<kelvane::GitRepositoryProtocol> repository, GitActionHistory* actionHistory,
                  BranchManager* branchManager, QObject* parent = nullptr);

    const std::deque<std::string>& commitIDs() const { return commitIDs_; }
    const CommitIndex& commitIndex() const { return commitIndex_; }
    const std::optional<std::string>& selectedCommitId() const { return selectedCommitId_; }
    // The commit list's search over the loaded history; kept current with
    // every change of the list.
    CommitSearch& search() { return search_; }
    const CommitSearch& search() const { return search_; }

    // True when the id list changed. Internal commits of the stash entries
    // whose ids are in `stashRefs` are left out.
    QCoro::Task<bool> loadCommits(std::int64_t limit, std::vector<std::string> stashRefs);
    // Puts a new commit in front; a known id changes nothing.
    void addCommit(const kelvane::Commit& commit);
    // Takes every occurrence of the id out.
    void removeCommit(const std::string& id);
    // The loaded commit with this id, or null.
    const kelvane::Commit* commitFor(const std::string& id) const;
    void selectCommit(const std::optional<std::string>& id);

    QCoro::Task<void> commit(std::string message);
    QCoro::Task<void> cherryPick(std::string hash);
    QCoro::Task<void> revertCommit(std::string hash);

    // The load's rule for hiding stash internals, on its own.
    static std::vector<kelvane::Commit> withoutStashInternals(std::vector<kelvane::Commit> commits,
                                                              const std::vector<std::string>& stashRefs);

signals:
    // The whole list was replaced by a load.
    void commitIDsChanged();
    void commitIndexChanged();
    // In-place changes, so a table can move one row instead of resetting:
    // each pair brackets one id put in front or taken out of `row`.
    void commitAboutToBePrepended();
    void commitPrepended();
    void commitAboutToBeRemoved(qsizetype row);
    void commitRemoved(qsizetype row);
    void selectedCommitIdChanged();
    // An undone commit gives its message back for the composer; a redone one
    // used it again.
    void commitMessageReturned(const QString& message);
    void commitMessageReused(const QString& message);

private:
    // What the commit entry's undo and redo share: the redo makes a new
    // commit, which the next undo then takes back.
    struct CommitEntryState {
        std::string head;
        std::string message;
        std::optional<std::string> parent;
    };
    // End quietly once this manager (or the branch manager) is gone.
    QCoro::Task<void> undoCommitEntry(std::shared_ptr<CommitEntryState> state);
    QCoro::Task<void> redoCommitEntry(std::shared_ptr<CommitEntryState> state);
    // Moves the branch back over a commit a cherry-pick or revert made, unless
    // HEAD has moved since, and takes that commit out of the list.
    QCoro::Task<void> undoCreatedCommit(std::string createdHead);
    enum class CreatingOperation { cherryPick, revert };
    QCoro::Task<void> applyCommitCreatingOperation(CreatingOperation operation, std::string hash);
    bool canRecord() const;
    QCoro::Task<std::optional<std::string>> readHEAD();

    QPointer<GitActionHistory> actionHistory_;
    QPointer<BranchManager> branchManager_;
    EngineClient engine_;
    std::deque<std::string> commitIDs_;
    CommitIndex commitIndex_;
    // After the lists it reads.
    CommitSearch search_{commitIDs_, commitIndex_};
    std::optional<std::string> selectedCommitId_;
};

}  // namespace nemora
