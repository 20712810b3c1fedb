#include "Features/CommitDetail/CommitViewModel.h"

#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Managers/CommitManager.h"
#include "Core/Managers/StashManager.h"
#include "Core/Managers/WorkingTreeManager.h"
#include "Core/Services/Analytics/AnalyticsReporting.h"
#include "Core/Services/Analytics/WorkingTreeAnalyticsEvent.h"
#include "Core/Services/ErrorReporting.h"
#include "Core/Utilities/LifetimeGuard.h"
#include "Core/Utilities/Observable.h"
#include "Core/Utilities/PathOrder.h"
#include <kelvane/GitCommand/GitError.h>

#include <QPointer>

#include <algorithm>
#include <exception>
#include <numeric>
#include <utility>

namespace nemora {

namespace {

// Cancelled with `parent`, or on its own; stops listening when destroyed.
class ChildToken {
public:
    explicit ChildToken(const base::CancellationToken& parent)
        : parent_(parent), callback_(parent.onCancel([token = token_] { token.cancel(); })) {}
    ~ChildToken() { parent_.removeCallback(callback_); }
    ChildToken(const ChildToken&) = delete;
    ChildToken& operator=(const ChildToken&) = delete;

    const base::CancellationToken& token() const { return token_; }

private:
    base::CancellationToken token_;
    base::CancellationToken parent_;
    base::CancellationToken::CallbackId callback_;
};

// Awaits `task`, keeping its failure in `failure` unless one is there already.
template <typename T>
QCoro::Task<std::optional<T>> settle(QCoro::Task<T> task, std::exception_ptr& failure, const base::CancellationToken& siblings) {
    try {
        co_return co_await std::move(task);
    } catch (...) {
        if (!failure) failure = std::current_exception();
        // The first failure stops the other reads of the load.
        siblings.cancel();
    }
    co_return std::nullopt;
}

// Whether the list's sort key of `path` is its own bytes: ASCII, or
// composed already.
bool sortsByOwnBytes(const std::string& path) {
    // Every byte is looked at (no early exit), which the compiler turns into
    // a few wide operations per path.
    unsigned char bits = 0;
    for (const char c : path) bits |= static_cast<unsigned char>(c);
    return bits < 0x80 || pathSortKey(path) == path;
}

// The files sorted by path. git lists a commit's files in byte order of their
// paths, which is the sort order whenever every path is its own sort key:
// then the listing is shared as it is, without keys or a sort.
std::shared_ptr<const std::vector<kelvane::CommittedFile>> sortedByPath(const kelvane::CommittedFiles& files) {
    const std::vector<kelvane::CommittedFile>& listed = files.files();
    if (files.isAscending() &&
        std::all_of(listed.begin(), listed.end(), [](const auto& file) { return sortsByOwnBytes(file.path()); })) {
        return files.shared();
    }
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(listed.size());
    for (std::size_t i = 0; i < listed.size(); ++i) keys.emplace_back(pathSortKey(listed[i].path()), i);
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<kelvane::CommittedFile> sorted;
    sorted.reserve(keys.size());
    for (const auto& key : keys) sorted.push_back(listed[key.second]);
    return std::make_shared<const std::vector<kelvane::CommittedFile>>(std::move(sorted));
}

const std::shared_ptr<const std::vector<kelvane::CommittedFile>>& noFiles() {
    static const auto none = std::make_shared<const std::vector<kelvane::CommittedFile>>();
    return none;
}

}  // namespace

CommitViewModel::CommitViewModel(RepositorySession& session, QObject* parent)
    : QObject(parent),
      session_(session),
      engine_(session.context().repository(), this),
      // The context was opened on the folder; nothing to wait for.
      repoURL_(session.context().repoURL()),
      sortedFiles_(noFiles()),
      filteredFiles_(noFiles()) {}

CommitViewModel::~CommitViewModel() = default;

void CommitViewModel::setFileSearchQuery(const QString& query) {
    if (assignIfChanged(fileSearchQuery_, query)) emit fileSearchQueryChanged();
    rebuildFiltered();
}

bool CommitViewModel::isStashCommit() const {
    return selectedCommit_ && session_.context().stashManager().isStashCommit(selectedCommit_->id);
}

QCoro::Task<void> CommitViewModel::selectCommit() {
    // Taken first, so even a load that ends at once makes older ones stale.
    const base::CancellationToken token = loads_.next();
    const std::optional<std::string> id = session_.context().commitManager().selectedCommitId();
    if (!id) {
        showList(std::nullopt, {});
        setLineStats(kelvane::LineStats{}, false);
        co_return;
    }
    const bool isStash = session_.context().stashManager().isStashCommit(*id);
    // A read that failed before the model went still ends here.
    LifetimeGuard guard(this);
    try {
        auto loading = load(token, *id, isStash);
        co_await std::move(loading);
    } catch (const base::CancellationError&) {
        // Superseded, cleared or closed: nothing more to show.
    } catch (...) {
        if (guard) session_.errorReporter().showAlert(std::current_exception());
    }
}

QCoro::Task<void> CommitViewModel::load(base::CancellationToken token, std::string id, bool isStash) {
    const ChildToken reads(token);
    auto commitCall = engine_.call(reads.token(), &kelvane::CommitReadable::getCommit, id);
    auto filesCall = engine_.call(reads.token(),
                                  isStash ? &kelvane::CommitReadable::getStashedFiles
                                          : &kelvane::CommitReadable::getCommittedFiles,
                                  id);
    // Both are awaited, in this order, whatever fails.
    std::exception_ptr failure;
    auto commitSettled = settle(std::move(commitCall), failure, reads.token());
    auto commit = co_await std::move(commitSettled);
    auto filesSettled = settle(std::move(filesCall), failure, reads.token());
    auto files = co_await std::move(filesSettled);
    // A superseded load ends as cancelled, whatever its reads did.
    token.throwIfCancelled();
    if (failure) std::rethrow_exception(failure);
    // Only now the counts: their git reads every file of the commit, and
    // beside the listing's git it would take the disk and cores the list
    // waits for. It starts before the list is built, though, which would
    // otherwise add its time to theirs.
    auto statsCall = engine_.call(reads.token(), &kelvane::DiffReadable::getLineStats, std::optional<std::string>(id));
    // The list shows before the line counts, which can take git many times
    // longer on a large commit. Counts of another commit would be wrong
    // beside it, so they wait hidden; a reload of the shown commit keeps its
    // counts until the new ones come.
    const bool sameCommit = selectedCommit_ && selectedCommit_->id == id;
    showList(std::move(*commit), std::move(*files));
    if (!sameCommit) setLineStats(kelvane::LineStats{}, true);
    const kelvane::LineStats stats = co_await std::move(statsCall);
    setLineStats(stats, false);
}

void CommitViewModel::showList(std::optional<kelvane::Commit> commit, kelvane::CommittedFiles files) {
    if (assignIfChanged(selectedCommit_, std::move(commit))) emit selectedCommitChanged();
    setChangedFiles(std::move(files));
}

void CommitViewModel::setLineStats(kelvane::LineStats stats, bool pending) {
    lineStats_ = stats;
    lineStatsPending_ = pending;
    emit lineStatsChanged();
}

void CommitViewModel::setChangedFiles(kelvane::CommittedFiles files) {
    if (files == changedFiles_) return;
    changedFiles_ = std::move(files);
    sortedFiles_ = sortedByPath(changedFiles_);
    sortedPaths_.clear();
    sortedPathsMade_ = false;
    emit changedFilesChanged();
    rebuildFiltered();
}

bool CommitViewModel::matches(const QString& path, const QString& trimmedQuery) {
    return trimmedQuery.isEmpty() || path.normalized(QString::NormalizationForm_C)
                                         .contains(trimmedQuery.normalized(QString::NormalizationForm_C),
                                                   Qt::CaseInsensitive);
}

void CommitViewModel::rebuildFiltered() {
    const QString query = fileSearchQuery_.trimmed().normalized(QString::NormalizationForm_C);
    FileList filtered = sortedFiles_;
    if (!query.isEmpty()) {
        const std::vector<kelvane::CommittedFile>& sorted = *sortedFiles_;
        if (!sortedPathsMade_) {
            // Composed, as the query is: a name stored decomposed ("E" +
            // U+0301) is found by a typed "É". Made once; matches() would
            // compose each path again on every key.
            sortedPaths_.reserve(sorted.size());
            for (const auto& file : sorted) {
                sortedPaths_.push_back(QString::fromStdString(file.path()).normalized(QString::NormalizationForm_C));
            }
            sortedPathsMade_ = true;
        }
        std::vector<kelvane::CommittedFile> found;
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            if (sortedPaths_[i].contains(query, Qt::CaseInsensitive)) found.push_back(sorted[i]);
        }
        filtered = std::make_shared<const std::vector<kelvane::CommittedFile>>(std::move(found));
    }
    if (filtered == filteredFiles_ || *filtered == *filteredFiles_) return;
    filteredFiles_ = std::move(filtered);
    emit filteredFilesChanged();
}

QCoro::Task<void> CommitViewModel::applyStashFile(std::string path) {
    std::vector<std::string> paths{std::move(path)};
    auto applying = applyStashFiles(std::move(paths));
    co_await std::move(applying);
}

QCoro::Task<void> CommitViewModel::applyStashFiles(std::vector<std::string> paths) {
    if (!selectedCommit_ || paths.empty()) co_return;
    // The shown commit names the stash; the engine checks again that it still
    // is one when it acts.
    std::string stash = selectedCommit_->id;
    if (!session_.context().stashManager().isStashCommit(stash)) {
        session_.errorReporter().showAlert(std::make_exception_ptr(kelvane::GitError::stashGone()));
        co_return;
    }
    WorkingTreeManager& tree = session_.context().workingTreeManager();
    LifetimeGuard guard(this, base::CancellationToken::none());
    const QPointer<RepositorySession> session(&session_);
    ErrorReporting& alerts = session_.errorReporter();
    try {
        auto restoring = tree.restoreFromStash(std::move(stash), std::move(paths));
        co_await std::move(restoring);
    } catch (const base::CancellationError&) {
        co_return;
    } catch (...) {
        // The session's reporter, not this model's: the alert is wanted even
        // if the pane went away meanwhile, though not once the session has.
        if (session) alerts.showAlert(std::current_exception());
    }
}

void CommitViewModel::trackFinderReveal(std::int64_t fileCount) {
    session_.analyticsReporter().track(WorkingTreeAnalyticsEvent::finderReveal(fileCount));
}

void CommitViewModel::trackExternalEditorOpened(std::int64_t fileCount) {
    session_.analyticsReporter().track(WorkingTreeAnalyticsEvent::externalEditorOpened(fileCount));
}

}  // namespace nemora
