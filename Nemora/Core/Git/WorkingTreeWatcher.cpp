#include "Core/Git/WorkingTreeWatcher.h"

#include "Core/Git/RepositoryWatchEventFilter.h"
#include "Core/Git/RepositoryWatcher.h"
#include "Core/Managers/WorkingTreeRefreshing.h"
#include "Core/Services/Analytics/AnalyticsType.h"
#include "Core/Services/Analytics/CrashReportArea.h"
#include "Core/Services/Analytics/CrashReportOutcome.h"
#include "Core/Services/Analytics/CrashReporting.h"
#include "Core/Utilities/BlockingCall.h"
#include "Core/Utilities/DetachedTask.h"
#include "Core/Utilities/LifetimeGuard.h"
#include "Core/Utilities/PathText.h"

#include <kelvane/GitIndexReader/IndexEntryLookup.h>
#include <kelvane/GitIndexReader/IndexFileIdentity.h>


#include <functional>
#include <string_view>
#include <utility>

namespace nemora {

namespace {

// Blocking: reads the index file. None when it is in a form this reader
// does not follow (a split or sparse index); index writes then reload
// nothing, since a reload for every refresh of file statistics would cost
// more than staging in a terminal that shows with the next file change.
std::optional<std::size_t> indexEntriesDigest(const std::filesystem::path& indexFile) {
    const auto entries = kelvane::IndexEntryLookup::allEntriesOf(indexFile);
    if (!entries) return std::nullopt;
    return std::hash<std::string_view>{}(*entries);
}

QCoro::Task<std::optional<std::size_t>> readIndexEntriesDigest(std::filesystem::path indexFile) {
    auto reading = runBlocking([indexFile] { return indexEntriesDigest(indexFile); });
    co_return co_await std::move(reading);
}

}  // namespace

WorkingTreeWatcher::WorkingTreeWatcher(WorkingTreeRefreshing& refresher, CrashReporting& crashReporter, Clock& clock,
                                       Clock::Duration debounceDelay, QObject* parent)
    : QObject(parent),
      refresher_(refresher),
      crashReporter_(crashReporter),
      clock_(clock),
      debounceDelay_(debounceDelay) {}

WorkingTreeWatcher::~WorkingTreeWatcher() { stop(); }

QCoro::Task<void> WorkingTreeWatcher::start(QString repositoryPath, QString gitFolder, Clock::Duration folderLatency) {
    delete repositoryWatcher_.data();
    LifetimeGuard guard(this);
    // Before the watch: an index write meanwhile is then reported and
    // compared with the entries from before it.
    const std::uint64_t generation = generation_;
    indexFile_ = gitFolder.isEmpty() ? kelvane::IndexFileIdentity::indexFileOf(pathBytes(repositoryPath))
                                     : std::filesystem::path(pathBytes(gitFolder)) / "index";
    auto reading = readIndexEntriesDigest(indexFile_);
    auto entries = co_await std::move(reading);
    guard.throwIfGone();
    if (generation != generation_) co_return;  // stopped meanwhile
    indexEntries_ = entries;
    auto* watcher = new RepositoryWatcher(repositoryPath, clock_, folderLatency, this);
    watcher->setGitFolder(gitFolder);
    repositoryWatcher_ = watcher;
    connect(watcher, &RepositoryWatcher::repositoryChanged, this, &WorkingTreeWatcher::handleFolderReport);
    connect(watcher, &RepositoryWatcher::rootGone, this, &WorkingTreeWatcher::repositoryFolderGone);
    auto watching = watcher->start();
    co_await std::move(watching);
    guard.throwIfGone();
}

void WorkingTreeWatcher::stop() {
    delete repositoryWatcher_.data();
    repositoryWatcher_ = nullptr;
    debounce_.cancel();
    // A reload already in the engine runs to its end, but nothing follows it.
    ++generation_;
    refreshRunning_ = false;
    needsFollowUpRefresh_ = false;
    referencesPending_ = false;
    indexCheckRunning_ = false;
    indexCheckAgain_ = false;
}

void WorkingTreeWatcher::handleFolderReport(const QSet<QString>& paths, bool everything) {
    bool references = everything;
    bool reload = everything;
    bool index = everything;
    for (const auto& path : paths) {
        if (RepositoryWatchEventFilter::isIndexChange(path)) {
            index = true;
            continue;
        }
        reload = true;
        references = references || RepositoryWatchEventFilter::isReferenceChange(path);
    }
    // Read even when the lists reload anyway, so that the next comparison
    // starts from the entries they show.
    if (index) checkIndex();
    if (reload) scheduleRefresh(references);
}

void WorkingTreeWatcher::checkIndex() {
    // One read at a time, so that an older read never lands last.
    if (indexCheckRunning_) {
        indexCheckAgain_ = true;
        return;
    }
    indexCheckRunning_ = true;
    startDetached(runIndexCheck(generation_), logUnexpectedFailure);
}

QCoro::Task<void> WorkingTreeWatcher::runIndexCheck(std::uint64_t generation) {
    LifetimeGuard guard(this);
    std::optional<std::size_t> entries;
    try {
        auto reading = readIndexEntriesDigest(indexFile_);
        entries = co_await std::move(reading);
    } catch (...) {
        entries = std::nullopt;
    }
    if (!guard.isAlive() || generation != generation_) co_return;
    indexCheckRunning_ = false;
    if (entries && entries != indexEntries_) {
        indexEntries_ = entries;
        scheduleRefresh();
    }
    if (std::exchange(indexCheckAgain_, false)) checkIndex();
}

void WorkingTreeWatcher::scheduleRefresh(bool referencesChanged) {
    referencesPending_ = referencesPending_ || referencesChanged;
    debounce_.cancel();
    debounce_ = clock_.singleShot(debounceDelay_, this, [this] { requestRefresh(); });
}

void WorkingTreeWatcher::requestRefresh() {
    if (refreshRunning_) {
        needsFollowUpRefresh_ = true;
        return;
    }
    startRefresh();
}

void WorkingTreeWatcher::startRefresh() {
    refreshRunning_ = true;
    const bool references = std::exchange(referencesPending_, false) && static_cast<bool>(referencesRefresh_);
    startDetached(runRefresh(generation_, references), logUnexpectedFailure);
}

QCoro::Task<void> WorkingTreeWatcher::runRefresh(std::uint64_t generation, bool references) {
    LifetimeGuard guard(this);
    std::exception_ptr failure;
    try {
        auto reload = refresher_.loadWorkingTreeFromFS();
        co_await std::move(reload);
        if (references && guard.isAlive()) {
            auto refresh = referencesRefresh_();
            co_await std::move(refresh);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard.isAlive()) co_return;
    if (failure && !isCancellation(failure)) recordFailure(failure);
    // Stopped meanwhile: the state belongs to whatever came after.
    if (generation != generation_) co_return;
    refreshRunning_ = false;
    if (std::exchange(needsFollowUpRefresh_, false)) {
        startRefresh();
    } else {
        emit refreshesSettled();
    }
}

void WorkingTreeWatcher::recordFailure(const std::exception_ptr& error) {
    crashReporter_.record(analyticsType(error),
                          AnalyticsProperties{
                              {QStringLiteral("area"),
                               AnalyticsValue::string(rawValue(CrashReportArea::workingTreeWatcher))},
                              {QStringLiteral("outcome"),
                               AnalyticsValue::string(rawValue(CrashReportOutcome::backgroundRefreshFailed))},
                          });
}

}  // namespace nemora
