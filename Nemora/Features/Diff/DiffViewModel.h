#pragma once

#include "Core/Domain/Diff/DiffLineModel.h"
#include "Core/Domain/GitFile.h"
#include "Core/Git/EngineClient.h"
#include "Core/Services/Analytics/AnalyticsSource.h"
#include "Core/Utilities/Cancellation.h"
#include "Features/Diff/DiffImage.h"
#include "Features/Diff/HunkRenderModel.h"

#include <kelvane/Diffing/DiffHunk.h>
#include <kelvane/Models/FileModeChange.h>

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nemora {

class AnalyticsReporting;
class ErrorReporting;
class RepositorySession;
class SerialGate;

// The diff pane of one open repository: loads and renders the diff of the
// session's selected file (working tree, index or commit), publishes the
// rendered hunks, and runs the file, hunk and line actions of the pane. Only
// the newest load changes what is shown. A staged or unstaged line leaves the
// pane at once; line actions run one after another, each on the diff as it
// is after the previous one. GUI thread; the session must outlive it.
class DiffViewModel : public QObject {
    Q_OBJECT

public:
    explicit DiffViewModel(RepositorySession& session, QObject* parent = nullptr);
    ~DiffViewModel() override;

    RepositorySession& session() const { return session_; }

    const std::vector<HunkRenderModel>& hunkModels() const { return hunkModels_; }
    // False from the start of a load of another file (or of none) until that
    // load ended, with a result or a failure.
    bool isRendered() const { return isRendered_; }
    // The picture to preview instead of a diff: the diff had no hunks, the
    // path is an image, and the row's version exists (the working copy for an
    // unstaged row, the index for a staged one, the selected commit for a
    // committed file).
    const std::optional<DiffImage>& image() const { return image_; }
    static bool isImagePath(const std::string& path);
    // The file's old and new mode when its diff had no hunks because only
    // its mode changed.
    const std::optional<kelvane::FileModeChange>& modeChange() const { return modeChange_; }
    // What went wrong when the last load failed (git's words where git
    // failed): a diff that could not be read is not an empty one.
    const std::optional<QString>& loadFailure() const { return loadFailure_; }

    // The session's selected file.
    std::optional<GitFile> selectedFile() const;
    void setSelectedFile(std::optional<GitFile> file);

    // Loads and renders the diff of `file`. Never throws: a failure is shown
    // and tracked and leaves an empty, rendered pane; a cancelled or
    // superseded load changes nothing. Reloading the file shown keeps its
    // hunks on screen until the new ones arrive.
    QCoro::Task<void> hunksForSelectedFile(std::optional<GitFile> file,
                                           base::CancellationToken token = base::CancellationToken::none());

    // The selected file in the working copy; the repository folder when none.
    std::filesystem::path fileURL() const;
    bool isStagedSelection() const;
    bool isUnstagedSelection() const;
    // A committed file whose change is a modification (hunks can be reverted).
    bool isCommittedSelection() const;
    // A renamed working-tree row whose diff came back with no change at all:
    // the pane says the content is unchanged.
    bool shouldShowFileContentUnchanged() const;
    void trackDiffModeChanged(bool isSplitView);

    // Selects and reloads the selected working-tree row again after the
    // working tree changed, or clears the selection when its path left its list.
    QCoro::Task<void> refreshForWorkingTreeChange(base::CancellationToken token = base::CancellationToken::none());

    // The actions return at once; their work runs on its own.
    void stageSelectedFile(AnalyticsSource source);
    void unstageSelectedFile(AnalyticsSource source);
    void discardFile(AnalyticsSource source);
    void stageHunk(kelvane::DiffHunk hunk, AnalyticsSource source);
    void unstageHunk(kelvane::DiffHunk hunk, AnalyticsSource source);
    void discardHunk(kelvane::DiffHunk hunk, AnalyticsSource source);
    void revertHunk(kelvane::DiffHunk hunk, AnalyticsSource source);
    void stageLine(const DiffLineModel& line, const kelvane::DiffHunk& hunk, AnalyticsSource source);
    void unstageLine(const DiffLineModel& line, const kelvane::DiffHunk& hunk, AnalyticsSource source);

    // The pane's hunk shortcuts, on the first hunk.
    void applyFirstHunkStage();
    void applyFirstHunkUnstage();
    void applyFirstHunkDiscard();
    void applyFirstHunkRevert();

    // How many line actions are waiting or running.
    std::size_t pendingLineCount() const { return pendingLines_.size(); }

signals:
    void hunkModelsChanged();
    void isRenderedChanged();
    void imageChanged();
    void modeChangeChanged();
    void loadFailureChanged();

private:
    enum class HunkAction { stage, unstage, discard };

    // A clicked line until its git call: found again by type, text and its
    // place on the side the action leaves alone, in whatever diff is current.
    struct PendingLine {
        std::uint64_t id = 0;
        std::string selectionKey;
        kelvane::DiffLine::LineType type = kelvane::DiffLine::LineType::unchanged;
        std::string text;
        std::optional<std::int64_t> anchor;
        bool staging = true;
    };

    std::string selectionKey(const GitFile& file) const;
    QCoro::Task<std::vector<kelvane::DiffHunk>> loadHunks(GitFile file, base::CancellationToken token);
    QCoro::Task<void> loadAndRender(GitFile file, base::CancellationToken token, std::uint64_t load);
    void loadFailed(const std::exception_ptr& error, std::uint64_t load);
    // None when that version does not exist or cannot be read.
    QCoro::Task<std::optional<DiffImage>> readImage(GitFile file, base::CancellationToken token);
    QCoro::Task<std::optional<kelvane::FileModeChange>> readModeChange(GitFile file, base::CancellationToken token);

    std::optional<GitFile> refreshedWorkingTreeSelection(const GitFile& file) const;
    void optimisticallyRemoveLine(const DiffLineModel& line, int hunkID);
    void hidePendingLines(std::vector<HunkRenderModel>& models, const std::string& key,
                          const std::vector<kelvane::DiffHunk>& hunks) const;

    void start(QCoro::Task<void> task);
    QCoro::Task<void> reloadSelection();
    QCoro::Task<void> runStageFile(bool stage, AnalyticsSource source);
    QCoro::Task<void> runDiscardFile(GitFile file, AnalyticsSource source);
    QCoro::Task<void> runHunkAction(HunkAction action, kelvane::DiffHunk hunk, std::optional<GitFile> file,
                                    AnalyticsSource source);
    void lineAction(const DiffLineModel& line, const kelvane::DiffHunk& hunk, bool staging, AnalyticsSource source);
    QCoro::Task<void> runLineAction(PendingLine pending, AnalyticsSource source);
    void forgetPendingLine(std::uint64_t id);

    void setHunkModels(std::vector<HunkRenderModel> models);
    void setIsRendered(bool rendered);
    void setImage(std::optional<DiffImage> image);
    void setModeChange(std::optional<kelvane::FileModeChange> change);
    void setLoadFailure(std::optional<QString> failure);

    RepositorySession& session_;
    ErrorReporting& errorReporter_;
    AnalyticsReporting& analyticsReporter_;
    EngineClient engine_;
    // Shared with the queued line tasks, which may outlive this model.
    std::shared_ptr<SerialGate> lineGate_;

    std::uint64_t renderToken_ = 0;
    std::optional<std::string> loadedSelectionKey_;
    std::vector<HunkRenderModel> hunkModels_;
    bool isRendered_ = false;
    std::optional<DiffImage> image_;
    std::optional<kelvane::FileModeChange> modeChange_;
    std::optional<QString> loadFailure_;

    std::vector<PendingLine> pendingLines_;
    std::uint64_t nextPendingLineId_ = 0;
};

}  // namespace nemora
