#pragma once

#include "Core/Git/EngineClient.h"
#include "Core/Utilities/SupersedingToken.h"
#include "Features/ContextMenus/CommittedFileMenuModel.h"

#include <kelvane/Models/Commit.h>
#include <kelvane/Models/CommittedFile.h>
#include <kelvane/Models/LineStats.h>

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nemora {

class RepositorySession;

// What the commit detail pane shows for the commit selected in the history:
// the commit, the files it changed (a stash entry's own list for a stash,
// untracked files included) sorted by path and filtered by the pane's search
// text, and its line counts. The reads of a load run off the GUI thread; the
// newest load wins and a superseded one writes nothing. The commit and its
// files are read together and show as soon as they are; the counts are read
// after them and follow.
// Failures are alerts; what is shown stays. GUI thread; one per open
// repository, the session outlives it.
class CommitViewModel : public QObject, public CommittedFileMenuModel {
    Q_OBJECT

public:
    explicit CommitViewModel(RepositorySession& session, QObject* parent = nullptr);
    ~CommitViewModel() override;

    const std::optional<kelvane::Commit>& selectedCommit() const { return selectedCommit_; }
    // In the order the engine listed them.
    const kelvane::CommittedFiles& changedFiles() const { return changedFiles_; }
    // The files whose path holds the trimmed search text, any case, sorted by
    // the UTF-8 bytes of each path's composed form, as every file list sorts.
    const std::vector<kelvane::CommittedFile>& filteredFiles() const { return *filteredFiles_; }
    // The same list, for rows that share its files instead of copying them.
    const std::shared_ptr<const std::vector<kelvane::CommittedFile>>& sharedFilteredFiles() const {
        return filteredFiles_;
    }
    const kelvane::LineStats& lineStats() const { return lineStats_; }
    // True from a new commit's list until its counts arrive (or its load
    // fails or is superseded); the counts shown meanwhile are not its own.
    bool lineStatsPending() const { return lineStatsPending_; }

    const QString& fileSearchQuery() const { return fileSearchQuery_; }
    void setFileSearchQuery(const QString& query);

    // Loads what the pane shows for the commit manager's selection; no
    // selection empties the pane at once. Never throws: failures are shown,
    // a superseded load ends quietly.
    QCoro::Task<void> selectCommit();

    std::optional<std::filesystem::path> repoURL() const override { return repoURL_; }
    bool isStashCommit() const override;
    // Restores paths of the shown stash entry into the working tree only;
    // the index and the entry stay, and an undo entry puts back what the
    // files had. A stash that is no longer one is reported; nothing happens.
    QCoro::Task<void> applyStashFile(std::string path) override;
    QCoro::Task<void> applyStashFiles(std::vector<std::string> paths);
    void trackFinderReveal(std::int64_t fileCount) override;
    void trackExternalEditorOpened(std::int64_t fileCount) override;

    // The matching rule of the filter on its own: the query is found in the
    // path, ignoring case, both composed (NFC) first.
    static bool matches(const QString& path, const QString& trimmedQuery);

signals:
    void selectedCommitChanged();
    void changedFilesChanged();
    void filteredFilesChanged();
    void fileSearchQueryChanged();
    // On every load, equal counts included, and when counts become pending.
    void lineStatsChanged();

private:
    QCoro::Task<void> load(base::CancellationToken token, std::string id, bool isStash);
    void showList(std::optional<kelvane::Commit> commit, kelvane::CommittedFiles files);
    void setLineStats(kelvane::LineStats stats, bool pending);
    void setChangedFiles(kelvane::CommittedFiles files);
    void rebuildFiltered();

    RepositorySession& session_;
    EngineClient engine_;
    SupersedingToken loads_;
    std::optional<std::filesystem::path> repoURL_;
    std::optional<kelvane::Commit> selectedCommit_;
    // The three lists share their files: the sorted list is the engine's
    // when git listed them in order already (the usual case), the filtered
    // one is the sorted one while no search text is typed.
    using FileList = std::shared_ptr<const std::vector<kelvane::CommittedFile>>;
    kelvane::CommittedFiles changedFiles_;
    FileList sortedFiles_;
    // The sorted paths as text, made on the first search of a file list so a
    // keystroke only compares.
    std::vector<QString> sortedPaths_;
    bool sortedPathsMade_ = false;
    FileList filteredFiles_;
    QString fileSearchQuery_;
    kelvane::LineStats lineStats_;
    bool lineStatsPending_ = false;
};

}  // namespace nemora
