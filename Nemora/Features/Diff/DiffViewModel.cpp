/*
 * Loads the diff of the session's selected file, turns it into rows and publishes them through
 * setters that signal only real changes. A load takes a number from renderToken_ and may publish
 * only while that number is still the newest, so a slow older load cannot overwrite a later one.
 * User actions are started as detached tasks, and discards, hunk staging or unstaging and applied
 * line actions then reload the current selection. Line actions also share pendingLines_ and
 * lineGate_: the clicked line leaves the rows at once, waits its turn in the gate, and is looked
 * up again in a freshly loaded diff before git is called.
 */
#include "Features/Diff/DiffViewModel.h"

#include "Core/Git/RepositoryActions.h"
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Managers/WorkingTreeManager.h"
#include "Core/Services/Analytics/AnalyticsReporting.h"
#include "Core/Services/Analytics/AnalyticsType.h"
#include "Core/Services/Analytics/WorkingTreeAnalyticsEvent.h"
#include "Core/Services/ErrorReporting.h"
#include "Core/Utilities/BlockingCall.h"
#include "Core/Utilities/DetachedTask.h"
#include "Core/Utilities/LifetimeGuard.h"
#include "Core/Utilities/Observable.h"
#include "Core/Utilities/SerialGate.h"
#include "Features/Diff/DiffRenderer.h"

#include <base/WholeFile.h>

#include <QFile>
#include <QPointer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <string_view>
#include <system_error>
#include <utility>

namespace nemora {

namespace {

using kelvane::DiffHunk;
using LineType = kelvane::DiffLine::LineType;

// Lower case and without the dot, because isImagePath brings a path's extension into that form
// before searching here.
constexpr std::array<std::string_view, 13> imageExtensions{"png", "jpg",  "jpeg", "gif",  "bmp",  "tiff", "tif",
                                                           "webp", "heic", "heif", "ico", "svg", "icns"};

// Gives callbacks that must return a task something to return when the model is gone and there is
// nothing to do.
QCoro::Task<void> completed() { co_return; }

// The working file's preview; none when it is missing or not a readable
// regular file. Opened by its bytes: as text, a name that is not UTF-8 would
// name another file. A link or a file over the limit is refused unread.
std::optional<DiffImage> workingCopyImage(const std::filesystem::path& location, const std::string& path) {
    // The catch block sets the refusal on this same object, so a refused file still yields a
    // preview without bytes, while a missing one yields none.
    DiffImage image{DiffImage::Origin::workingCopy, path, {}};
    try {
        const auto contents = base::WholeFile::read(location, base::WholeFile::Link::refuse, DiffImage::maxBytes);
        if (!contents) return std::nullopt;
        image.bytes = QByteArray(contents->bytes.data(), static_cast<qsizetype>(contents->bytes.size()));
    } catch (const std::filesystem::filesystem_error& error) {
        // Only these two error codes become a refusal that can be shown. Other filesystem errors
        // mean no preview, and exceptions of other types pass through to readImage, which drops
        // the preview too.
        if (error.code() == std::errc::too_many_symbolic_link_levels) {
            image.refusal = DiffImage::Refusal::link;
        } else if (error.code() == std::errc::file_too_large) {
            image.refusal = DiffImage::Refusal::tooLarge;
        } else {
            return std::nullopt;
        }
    }
    return image;
}

// A blob's preview: its bytes, or refused when over the limit.
DiffImage blobImage(DiffImage::Origin origin, const std::string& path, const std::string& blob) {
    // A blob of exactly maxBytes is still accepted. An oversized one keeps its origin and path, so
    // it differs from a version that does not exist.
    if (blob.size() > DiffImage::maxBytes) return DiffImage{origin, path, {}, DiffImage::Refusal::tooLarge};
    return DiffImage{origin, path, QByteArray(blob.data(), static_cast<qsizetype>(blob.size()))};
}

// Fits a task with a bool result to start(), which takes only void tasks. The result is dropped,
// but an exception still comes out of the await and reaches the error handler in start().
QCoro::Task<void> ignoringResult(QCoro::Task<bool> task) { co_await std::move(task); }

// Holds the gate for as long as the queued operation needs it.
QCoro::Task<void> throughGate(std::shared_ptr<SerialGate> gate, std::function<QCoro::Task<void>()> operation) {
    // A QCoro task begins running as soon as it is called, so this line takes the place in the
    // queue during the click itself. The gate pointer is a by-value parameter and therefore lives
    // in the coroutine until the await below has ended.
    auto running = gate->run(std::move(operation));
    co_await std::move(running);
}

// Callers dereference workingTreeFile() after this check, so it must stay false for a missing file
// and for a row without a working-tree file.
bool isWorkingTreeRow(const std::optional<GitFile>& file) { return file && file->workingTreeFile(); }

bool isRenamed(const kelvane::GitChangeType& change) {
    return change.kind() == kelvane::GitChangeType::Case::renamed;
}

// Only a file on both sides has a mode on both.
bool mayChangeMode(const kelvane::GitChangeType& change) {
    return change.kind() == kelvane::GitChangeType::Case::modified || isRenamed(change);
}

// The line number, on one side, at which line `index` of the hunk sits: its
// own number when that side has it, else the number of the next line there.
// None when the header carries no numbers.
std::optional<std::int64_t> anchorOf(const DiffHunk& hunk, std::size_t index, bool workingTreeSide) {
    // Counts forward from the header's start numbers: an added line does not advance the old side,
    // a removed line does not advance the new side. With starts old 10 and new 12 and the lines
    // unchanged, removed, added, index 2 gives old 12 and new 13.
    auto numbers = DiffRenderer::lineNumbers(hunk.header);
    if (!numbers) return std::nullopt;
    std::int64_t oldLine = numbers->oldStart;
    std::int64_t newLine = numbers->newStart;
    for (std::size_t i = 0; i < index && i < hunk.lines.size(); ++i) {
        if (hunk.lines[i].type != LineType::added) ++oldLine;
        if (hunk.lines[i].type != LineType::removed) ++newLine;
    }
    return workingTreeSide ? newLine : oldLine;
}

// Holds a copy of the hunk, so the result does not depend on the searched vector staying alive.
struct FoundLine {
    DiffHunk hunk;
    std::size_t index = 0;
};

// The line of `hunks` with this type and text at this place, if any.
std::optional<FoundLine> findLine(const std::vector<DiffHunk>& hunks, LineType type, const std::string& text,
                                  const std::optional<std::int64_t>& anchor, bool workingTreeSide) {
    for (const auto& hunk : hunks) {
        for (std::size_t i = 0; i < hunk.lines.size(); ++i) {
            const auto& line = hunk.lines[i];
            // The place alone is not enough: removed lines in a row share one number on the new
            // side, so type and text must match as well.
            if (line.type != type || line.text() != text) continue;
            // The anchor tells repeated texts apart, such as two blank added lines in different
            // places. When neither the header nor the stored anchor has a number, both are empty
            // and compare equal, so the first line with this type and text is taken.
            if (anchorOf(hunk, i, workingTreeSide) != anchor) continue;
            return FoundLine{hunk, i};
        }
    }
    return std::nullopt;
}

// Takes the line out of the hunk's rows (both split sides at the same
// position); a hunk left with no change is dropped.
void removeLine(std::vector<HunkRenderModel>& models, std::int64_t hunkLineIndex, int hunkID) {
    auto model = std::find_if(models.begin(), models.end(), [&](const auto& m) { return m.id() == hunkID; });
    if (model == models.end()) return;
    auto unified = model->unifiedDiffLines;
    // Rows are matched by their stored hunk line index, not by their position, so earlier removals
    // do not disturb later ones. Rows without an index do not match.
    std::erase_if(unified, [&](const DiffLineModel& row) { return row.hunkLineIndex == hunkLineIndex; });

    auto left = model->splitLeftLines;
    auto right = model->splitRightLines;
    auto matches = [&](const DiffLineModel& row) { return row.hunkLineIndex == hunkLineIndex; };
    // The right side is searched first and the left only when the line is not there. The position
    // is kept as a plain number because it is then used on both sides.
    auto position = std::find_if(right.begin(), right.end(), matches) - right.begin();
    if (position == static_cast<std::ptrdiff_t>(right.size())) {
        position = std::find_if(left.begin(), left.end(), matches) - left.begin();
    }
    // Erasing the same position on both sides keeps them equally long and the remaining rows lined
    // up. A line found on neither side leaves the position at the end of the left side, so this
    // test fails and nothing is erased.
    if (position < static_cast<std::ptrdiff_t>(left.size()) && position < static_cast<std::ptrdiff_t>(right.size())) {
        left.erase(left.begin() + position);
        right.erase(right.begin() + position);
    }

    // A prefix of one space marks a context row. A hunk with only such rows has nothing left to
    // stage or unstage.
    const bool hasChange = std::any_of(unified.begin(), unified.end(), [](const auto& row) { return row.prefix != " "; });
    if (!hasChange) {
        models.erase(model);
        return;
    }
    // Only the rows change; the model's hunk keeps all its lines. The indexes in the remaining
    // rows therefore still point at the right entries of hunk.lines: after row 2 is removed, row 3
    // still carries index 3.
    model->unifiedDiffLines = std::move(unified);
    model->splitLeftLines = std::move(left);
    model->splitRightLines = std::move(right);
}

}  // namespace

DiffViewModel::DiffViewModel(RepositorySession& session, QObject* parent)
    : QObject(parent),
      session_(session),
      errorReporter_(session.errorReporter()),
      analyticsReporter_(session.analyticsReporter()),
      engine_(session.context().repository(), this),
      lineGate_(std::make_shared<SerialGate>()) {}

DiffViewModel::~DiffViewModel() = default;

std::optional<GitFile> DiffViewModel::selectedFile() const { return session_.selection().selectedFile(); }

void DiffViewModel::setSelectedFile(std::optional<GitFile> file) { session_.selection().setSelectedFile(std::move(file)); }

// Tells whether two selections show the same diff. The commit is part of the key for committed
// files, so one path viewed in two commits counts as two selections: "a.txt" at commit "abc" gives
// "a.txt::committed@abc".
std::string DiffViewModel::selectionKey(const GitFile& file) const {
    if (file.kind() != GitFile::Case::committed) return file.id();
    const auto& commit = session_.selection().selectedCommitId();
    return file.path() + "::committed@" + commit.value_or("");
}

QCoro::Task<void> DiffViewModel::hunksForSelectedFile(std::optional<GitFile> file, base::CancellationToken token) {
    // Taken before anything else, even when there is no file, so loads already under way find
    // their number outdated after their next await and publish nothing.
    const std::uint64_t load = ++renderToken_;
    if (!file) {
        loadedSelectionKey_.reset();
        setHunkModels({});
        setImage(std::nullopt);
        setModeChange(std::nullopt);
        setLoadFailure(std::nullopt);
        setIsRendered(false);
        co_return;
    }
    const auto key = selectionKey(*file);
    // Only a different key empties the pane. Reloading the same file skips this block, which
    // avoids a blank pane after each action.
    if (loadedSelectionKey_ != key) {
        loadedSelectionKey_ = key;
        setHunkModels({});
        setImage(std::nullopt);
        setModeChange(std::nullopt);
        setLoadFailure(std::nullopt);
        setIsRendered(false);
    }
    // Becomes null when the model is deleted, so both callbacks below can test it before touching
    // any member.
    QPointer<DiffViewModel> self(this);
    ErrorReporting::Work work = [self, file = *file, token, load] {
        if (!self) return completed();
        return self->loadAndRender(file, token, load);
    };
    // Carries the load number along, so that the failure of a superseded load cannot clear the
    // pane of the newer one.
    ErrorReporting::OnError onError = [self, load](std::exception_ptr error) {
        if (self) self->loadFailed(error, load);
        return completed();
    };
    auto running = errorReporter_.runCatching(ErrorPresentationPolicy::alert, std::move(work), std::move(onError));
    co_await std::move(running);
}

QCoro::Task<std::vector<DiffHunk>> DiffViewModel::loadHunks(GitFile file, base::CancellationToken token) {
    switch (file.kind()) {
    case GitFile::Case::committed: {
        // Copied, not referenced, so the id stays the same while the call is awaited even if the
        // selection moves on. Without a commit the diff is simply empty.
        const auto commit = session_.selection().selectedCommitId();
        if (!commit) co_return std::vector<DiffHunk>{};
        co_return co_await engine_.call(token, &kelvane::DiffReadable::getFileDiff, *commit, file.path(),
                                        file.changeType().previousPath());
    }
    case GitFile::Case::staged:
        co_return co_await engine_.call(token, &kelvane::DiffReadable::getStagedDiff, *file.workingTreeFile());
    case GitFile::Case::unstaged:
        co_return co_await engine_.call(token, &kelvane::DiffReadable::getUnstagedDiff, *file.workingTreeFile());
    }
    co_return std::vector<DiffHunk>{};
}

// The parameters are taken by value because the coroutine goes on after its caller's arguments may
// be gone.
QCoro::Task<void> DiffViewModel::loadAndRender(GitFile file, base::CancellationToken token, std::uint64_t load) {
    auto loading = loadHunks(file, token);
    auto hunks = co_await std::move(loading);
    token.throwIfCancelled();
    LifetimeGuard guard(this, token);
    // The job gets its own copy of the hunks, since this coroutine still needs them afterwards for
    // the mode check and for hiding pending lines.
    auto rendering = runBlocking([hunks] { return DiffRenderer::buildRenderModels(hunks); });
    auto models = co_await std::move(rendering);
    // After each further await the guard comes first, because reading renderToken_ already touches
    // this object; only then is the load number compared.
    guard.throwIfGone();
    if (renderToken_ != load) co_return;
    std::optional<DiffImage> image;
    // A preview is looked for only when there is nothing to show as text, so an image format
    // stored as text, such as a changed svg with hunks, keeps its diff.
    if (models.empty() && isImagePath(file.path())) {
        auto reading = readImage(file, token);
        image = co_await std::move(reading);
        guard.throwIfGone();
        if (renderToken_ != load) co_return;
    }
    // A diff without hunks may still say that the file's mode changed.
    std::optional<kelvane::FileModeChange> modeChange;
    if (hunks.empty() && !image && mayChangeMode(file.changeType())) {
        auto reading = readModeChange(file, token);
        modeChange = co_await std::move(reading);
        guard.throwIfGone();
        if (renderToken_ != load) co_return;
    }
    // Lines still waiting for their git call stay hidden.
    hidePendingLines(models, selectionKey(file), hunks);
    setHunkModels(std::move(models));
    setImage(std::move(image));
    setModeChange(std::move(modeChange));
    setLoadFailure(std::nullopt);
    // Set last, so that whoever reacts to isRenderedChanged finds the hunks, image, mode change
    // and failure of this load already in place.
    setIsRendered(true);
}

void DiffViewModel::loadFailed(const std::exception_ptr& error, std::uint64_t load) {
    // Tracked before the load number is compared, so a failure is counted even when a newer load
    // has taken over and the pane stays as it is.
    analyticsReporter_.track(WorkingTreeAnalyticsEvent::diffRenderFailed(analyticsType(error)));
    if (renderToken_ != load) return;
    setHunkModels({});
    setImage(std::nullopt);
    setModeChange(std::nullopt);
    // A cancellation is no error to report, so it leaves no message behind.
    if (!isCancellation(error)) setLoadFailure(errorMessage(error));
    setIsRendered(true);
}

// Looks at the name only, not at the contents. "Photos/Cat.PNG" gives ".PNG", then "PNG", then
// "png", which is in the list. A name without an extension gives an empty string, and so does a
// file called just ".png", because a leading dot does not start an extension.
bool DiffViewModel::isImagePath(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // plain char can have for bytes outside ASCII.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(imageExtensions.begin(), imageExtensions.end(), extension) != imageExtensions.end();
}

QCoro::Task<std::optional<DiffImage>> DiffViewModel::readImage(GitFile file, base::CancellationToken token) {
    std::optional<DiffImage> image;
    try {
        switch (file.kind()) {
        case GitFile::Case::unstaged: {
            // Path and location are copied into the job, which then needs nothing from this object
            // while it reads the disk.
            auto reading = runBlocking(token, [location = session_.context().repoURL() / file.path(), path = file.path()] {
                return workingCopyImage(location, path);
            });
            image = co_await std::move(reading);
            break;
        }
        case GitFile::Case::staged: {
            // Stage 0 is the normal index entry; git uses stages 1 to 3 for the sides of a
            // conflict.
            const std::int64_t stage = 0;
            auto blob = co_await engine_.call(token, &kelvane::DiffReadable::readIndexStage, file.path(), stage);
            if (blob) image = blobImage(DiffImage::Origin::index, file.path(), *blob);
            break;
        }
        case GitFile::Case::committed: {
            const auto commit = session_.selection().selectedCommitId();
            if (!commit) break;
            auto blob = co_await engine_.call(token, &kelvane::DiffReadable::readBlob, *commit, file.path());
            if (blob) image = blobImage(DiffImage::Origin::commit, file.path(), *blob);
            break;
        }
        }
    } catch (const base::CancellationError&) {
        // Cancellation must go on to the caller. Swallowed by the handler below, it would look
        // like a file without a preview and the load would continue.
        throw;
    } catch (...) {
        // A version that cannot be read gets no preview; the diff itself loaded.
        image.reset();
    }
    co_return image;
}

QCoro::Task<std::optional<kelvane::FileModeChange>> DiffViewModel::readModeChange(GitFile file,
                                                                                 base::CancellationToken token) {
    // Stays empty for working-tree rows; for those the last argument of the call tells staged from
    // unstaged.
    std::optional<std::string> commit;
    if (file.kind() == GitFile::Case::committed) {
        commit = session_.selection().selectedCommitId();
        if (!commit) co_return std::nullopt;
    }
    // Errors are not caught here, unlike in readImage, so a failed mode query makes the whole load
    // fail.
    co_return co_await engine_.call(token, &kelvane::DiffReadable::getModeChange, file.path(),
                                    file.changeType().previousPath(), commit,
                                    file.kind() == GitFile::Case::staged);
}

std::filesystem::path DiffViewModel::fileURL() const {
    auto file = selectedFile();
    if (!file) return session_.context().repoURL();
    return session_.context().repoURL() / file->path();
}

bool DiffViewModel::isStagedSelection() const {
    auto file = selectedFile();
    return file && file->kind() == GitFile::Case::staged;
}

bool DiffViewModel::isUnstagedSelection() const {
    auto file = selectedFile();
    return file && file->kind() == GitFile::Case::unstaged;
}

bool DiffViewModel::isCommittedSelection() const {
    auto file = selectedFile();
    return file && file->kind() == GitFile::Case::committed &&
           file->changeType().kind() == kelvane::GitChangeType::Case::modified;
}

// Only once its diff came back empty: a rename with changed lines shows them.
bool DiffViewModel::shouldShowFileContentUnchanged() const {
    auto file = selectedFile();
    return isWorkingTreeRow(file) && isRenamed(file->changeType()) && isRendered_ && hunkModels_.empty() &&
           !modeChange_;
}

void DiffViewModel::trackDiffModeChanged(bool isSplitView) {
    analyticsReporter_.track(
        WorkingTreeAnalyticsEvent::diffModeChanged(isSplitView ? AnalyticsDiffMode::split : AnalyticsDiffMode::unified));
}

// Looks only in the list the file was selected from: an unstaged row that is now fully staged is
// not followed into the staged list and gives none. The row returned is the current one, so its
// change type may differ from that of the file passed in.
std::optional<GitFile> DiffViewModel::refreshedWorkingTreeSelection(const GitFile& file) const {
    const auto& tree = session_.context().workingTreeManager();
    const std::vector<GitFile>* list = nullptr;
    if (file.kind() == GitFile::Case::staged) list = &tree.staged();
    if (file.kind() == GitFile::Case::unstaged) list = &tree.unstaged();
    if (!list) return std::nullopt;
    auto found = std::find_if(list->begin(), list->end(), [&](const GitFile& row) { return row.path() == file.path(); });
    if (found == list->end()) return std::nullopt;
    return *found;
}

QCoro::Task<void> DiffViewModel::refreshForWorkingTreeChange(base::CancellationToken token) {
    auto file = selectedFile();
    if (!file) co_return;
    if (file->changeType().kind() == kelvane::GitChangeType::Case::conflicted) co_return;
    // A commit's diff does not depend on the working tree, so there is nothing to refresh.
    if (file->kind() == GitFile::Case::committed) co_return;
    auto row = refreshedWorkingTreeSelection(*file);
    if (!row) {
        setSelectedFile(std::nullopt);
        co_return;
    }
    setSelectedFile(row);
    auto reload = hunksForSelectedFile(row, token);
    co_await std::move(reload);
}

void DiffViewModel::start(QCoro::Task<void> task) {
    // The handler captures the reporter itself and not this model, so an error that arrives after
    // the model is closed can still be shown. Cancellations stay silent.
    startDetached(this, std::move(task), [&reporter = errorReporter_](std::exception_ptr error) {
        if (!isCancellation(error)) reporter.showAlert(error);
    });
}

QCoro::Task<void> DiffViewModel::reloadSelection() {
    auto reload = hunksForSelectedFile(selectedFile());
    co_await std::move(reload);
}

void DiffViewModel::stageSelectedFile(AnalyticsSource source) { start(runStageFile(true, source)); }

void DiffViewModel::unstageSelectedFile(AnalyticsSource source) { start(runStageFile(false, source)); }

QCoro::Task<void> DiffViewModel::runStageFile(bool stage, AnalyticsSource source) {
    auto file = selectedFile();
    if (!file) co_return;
    auto& actions = session_.actions();
    // Only the chosen branch is evaluated, so exactly one of the two git actions is started.
    auto running = stage ? actions.stageFile(file->path(), source) : actions.unstageFile(file->path(), source);
    co_await std::move(running);
}

void DiffViewModel::discardFile(AnalyticsSource source) {
    auto file = selectedFile();
    if (!file) return;
    // The file is copied at the click, so the discard stays with it even if the selection changes
    // while it runs. The reload afterwards uses whatever is selected by then.
    start(runDiscardFile(*file, source));
}

QCoro::Task<void> DiffViewModel::runDiscardFile(GitFile file, AnalyticsSource source) {
    LifetimeGuard guard(this);
    auto& actions = session_.actions();
    // A committed file matches neither branch: nothing is discarded and only the reload follows.
    if (file.kind() == GitFile::Case::unstaged) {
        auto running = actions.discardFile(file.path(), source);
        co_await std::move(running);
    } else if (file.kind() == GitFile::Case::staged) {
        auto running = actions.discardStagedFile(file.path(), source);
        co_await std::move(running);
    }
    guard.throwIfGone();
    auto reload = reloadSelection();
    co_await std::move(reload);
}

void DiffViewModel::stageHunk(kelvane::DiffHunk hunk, AnalyticsSource source) {
    start(runHunkAction(HunkAction::stage, std::move(hunk), std::nullopt, source));
}

void DiffViewModel::unstageHunk(kelvane::DiffHunk hunk, AnalyticsSource source) {
    start(runHunkAction(HunkAction::unstage, std::move(hunk), std::nullopt, source));
}

void DiffViewModel::discardHunk(kelvane::DiffHunk hunk, AnalyticsSource source) {
    auto file = selectedFile();
    if (!isWorkingTreeRow(file)) return;
    start(runHunkAction(HunkAction::discard, std::move(hunk), file, source));
}

QCoro::Task<void> DiffViewModel::runHunkAction(HunkAction action, kelvane::DiffHunk hunk,
                                               std::optional<GitFile> file, AnalyticsSource source) {
    // Stage and unstage arrive without a file and use the selection; discard passes the row it has
    // already checked.
    if (!file) file = selectedFile();
    if (!isWorkingTreeRow(file)) co_return;
    LifetimeGuard guard(this);
    auto& actions = session_.actions();
    const auto& row = *file->workingTreeFile();
    auto running = action == HunkAction::stage     ? actions.stageHunk(hunk, row, source)
                   : action == HunkAction::unstage ? actions.unstageHunk(hunk, row, source)
                                                   : actions.discardHunk(hunk, row, source);
    // If the action throws, the reload below is skipped and the exception goes to the handler in
    // start().
    co_await std::move(running);
    guard.throwIfGone();
    auto reload = reloadSelection();
    co_await std::move(reload);
}

void DiffViewModel::revertHunk(kelvane::DiffHunk hunk, AnalyticsSource source) {
    auto file = selectedFile();
    if (!file || file->kind() != GitFile::Case::committed) return;
    // No reload follows, because a commit's own diff stays the same whatever is reverted.
    start(ignoringResult(session_.actions().revertHunk(std::move(hunk), file->path(), source)));
}

void DiffViewModel::stageLine(const DiffLineModel& line, const kelvane::DiffHunk& hunk, AnalyticsSource source) {
    lineAction(line, hunk, true, source);
}

void DiffViewModel::unstageLine(const DiffLineModel& line, const kelvane::DiffHunk& hunk, AnalyticsSource source) {
    lineAction(line, hunk, false, source);
}

void DiffViewModel::lineAction(const DiffLineModel& line, const kelvane::DiffHunk& hunk, bool staging,
                               AnalyticsSource source) {
    if (!line.hunkLineIndex) return;
    // A row's index points into the lines of its own hunk, so both arguments must come from the
    // same diff. A negative value would turn into a huge one here and fail the range check below.
    const auto index = static_cast<std::size_t>(*line.hunkLineIndex);
    auto file = selectedFile();
    if (index >= hunk.lines.size() || !file) return;

    // Staging leaves the working tree alone, unstaging leaves HEAD alone: the
    // line keeps its place on that side while earlier lines move.
    PendingLine pending{++nextPendingLineId_, selectionKey(*file), hunk.lines[index].type, hunk.lines[index].text(),
                        anchorOf(hunk, index, staging), staging};
    // Remembered until its action is over, so that a reload finishing in between, for example
    // after an earlier line's action, hides this line again instead of letting it flash back.
    pendingLines_.push_back(pending);
    // Last: `line` and `hunk` may be rows the new models replace.
    optimisticallyRemoveLine(line, hunk.id);
    QPointer<DiffViewModel> self(this);
    std::function<QCoro::Task<void>()> operation = [self, pending, source] {
        if (!self) return completed();
        return self->runLineAction(pending, source);
    };
    // Queued now, in click order; the task keeps the gate alive should this
    // model be closed before it runs.
    start(throughGate(lineGate_, std::move(operation)));
}

QCoro::Task<void> DiffViewModel::runLineAction(PendingLine pending, AnalyticsSource source) {
    LifetimeGuard guard(this);
    auto file = selectedFile();
    // Never applied to another file than the one it was clicked in.
    if (!isWorkingTreeRow(file) || selectionKey(*file) != pending.selectionKey) {
        // An entry left in the list would keep the line hidden whenever this selection is loaded
        // again.
        forgetPendingLine(pending.id);
        co_return;
    }
    // The diff as the previous action left it, not the one shown at the click.
    std::vector<DiffHunk> hunks;
    // The exception is stored because a coroutine may not await inside a catch handler, and the
    // reload below has to be awaited.
    std::exception_ptr failure;
    try {
        auto loading = loadHunks(*file, base::CancellationToken::none());
        hunks = co_await std::move(loading);
    } catch (...) {
        failure = std::current_exception();
    }
    guard.throwIfGone();
    if (failure) {
        forgetPendingLine(pending.id);
        if (isCancellation(failure)) std::rethrow_exception(failure);
        errorReporter_.showAlert(failure);
        // Brings the line back on screen, since it was removed at the click but nothing was done
        // to it.
        auto reload = reloadSelection();
        co_await std::move(reload);
        co_return;
    }
    auto found = findLine(hunks, pending.type, pending.text, pending.anchor, pending.staging);
    // Gone meanwhile (staged, edited or discarded elsewhere): nothing to do.
    if (!found) {
        forgetPendingLine(pending.id);
        co_return;
    }

    // The row is rebuilt from the fresh hunk, so that the index, line numbers and hunk handed to
    // git all belong to the same diff. Those from the click may be out of date.
    auto annotated = DiffRenderer::annotateLines(found->hunk)[found->index];
    auto line = DiffRenderer::buildLineModel(*annotated.line, annotated.oldNum, annotated.newNum,
                                             annotated.hunkLineIndex);
    auto& actions = session_.actions();
    const auto index = static_cast<std::int64_t>(found->index);
    auto running = pending.staging ? actions.stageLine(index, line, found->hunk, *file->workingTreeFile(), source)
                                   : actions.unstageLine(index, line, found->hunk, *file->workingTreeFile(), source);
    co_await std::move(running);
    guard.throwIfGone();
    // Hidden until here; the reload shows whether the call took it away.
    forgetPendingLine(pending.id);
    auto reload = reloadSelection();
    co_await std::move(reload);
}

void DiffViewModel::forgetPendingLine(std::uint64_t id) {
    std::erase_if(pendingLines_, [id](const PendingLine& line) { return line.id == id; });
}

void DiffViewModel::optimisticallyRemoveLine(const DiffLineModel& line, int hunkID) {
    if (!line.hunkLineIndex) return;
    // Edits a copy, because the setter compares it with the current rows to decide whether to
    // signal.
    auto models = hunkModels_;
    removeLine(models, *line.hunkLineIndex, hunkID);
    setHunkModels(std::move(models));
}

void DiffViewModel::hidePendingLines(std::vector<HunkRenderModel>& models, const std::string& key,
                                     const std::vector<DiffHunk>& hunks) const {
    for (const auto& pending : pendingLines_) {
        if (pending.selectionKey != key) continue;
        // Searches the unfiltered hunks the models were built from, so hiding one line does not
        // shift the anchors of the next. A line no longer in the diff needs no hiding.
        auto found = findLine(hunks, pending.type, pending.text, pending.anchor, pending.staging);
        if (found) removeLine(models, static_cast<std::int64_t>(found->index), found->hunk.id);
    }
}

void DiffViewModel::applyFirstHunkStage() {
    // The shortcut does nothing on a selection of another kind, and the empty check must come
    // before front(), which is undefined on an empty vector.
    if (hunkModels_.empty() || !isUnstagedSelection()) return;
    stageHunk(hunkModels_.front().hunk, AnalyticsSource::keyboardShortcut);
}

void DiffViewModel::applyFirstHunkUnstage() {
    if (hunkModels_.empty() || !isStagedSelection()) return;
    unstageHunk(hunkModels_.front().hunk, AnalyticsSource::keyboardShortcut);
}

void DiffViewModel::applyFirstHunkDiscard() {
    if (hunkModels_.empty() || !isUnstagedSelection()) return;
    discardHunk(hunkModels_.front().hunk, AnalyticsSource::keyboardShortcut);
}

void DiffViewModel::applyFirstHunkRevert() {
    // Narrower than revertHunk, which accepts any committed file: the shortcut works only when the
    // file's change is a modification.
    if (hunkModels_.empty() || !isCommittedSelection()) return;
    revertHunk(hunkModels_.front().hunk, AnalyticsSource::keyboardShortcut);
}

void DiffViewModel::setHunkModels(std::vector<HunkRenderModel> models) {
    // The value is stored before the signal goes out, so handlers read the new rows. A reload that
    // gives equal rows signals nothing.
    if (assignIfChanged(hunkModels_, std::move(models))) emit hunkModelsChanged();
}

void DiffViewModel::setIsRendered(bool rendered) {
    if (assignIfChanged(isRendered_, rendered)) emit isRenderedChanged();
}

void DiffViewModel::setImage(std::optional<DiffImage> image) {
    if (assignIfChanged(image_, std::move(image))) emit imageChanged();
}

void DiffViewModel::setModeChange(std::optional<kelvane::FileModeChange> change) {
    if (assignIfChanged(modeChange_, std::move(change))) emit modeChangeChanged();
}

void DiffViewModel::setLoadFailure(std::optional<QString> failure) {
    // The message is cleared when another file starts loading or a load succeeds. Reloading the
    // same file keeps the old message until that load ends.
    if (assignIfChanged(loadFailure_, std::move(failure))) emit loadFailureChanged();
}

}  // namespace nemora
