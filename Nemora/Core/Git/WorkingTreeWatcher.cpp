#include "Core/Git/WorkingTreeWatcher.h"

#include "Core/Git/RepositoryWatchEventFilter.h"
#include "Core/Git/RepositoryWatcher.h"
#include "Core/Managers/WorkingTreeRefreshing.h"
#include "Core/Services/Analytics/AnalyticsType.h"
#include "Core/Services/Analytics/CrashReportArea.h"
#include "Core/Services/Analytics/CrashReportOutcome.h"
#include "Core/Services/Analytics/CrashReporting.h"
#include "Core/Utilities/DetachedTask.h"
#include "Core/Utilities/LifetimeGuard.h"

namespace nemora {

namespace {

// An operation's last ref writes reach us up to a folder latency and a quiet
// period after it ends.
constexpr Clock::Duration ownOperationGrace{2000};

}  // namespace

WorkingTreeWatcher::WorkingTreeWatcher(WorkingTreeRefreshing& refresher, CrashReporting& crashReporter, Clock& clock,
                                       Clock::Duration debounceDelay, QObject* parent)
    : QObject(parent),
      refresher_(refresher),
      crashReporter_(crashReporter),
      clock_(clock),
      debounceDelay_(debounceDelay) {}

WorkingTreeWatcher::~WorkingTreeWatcher() { stop(); }

QCoro::Task<void> WorkingTreeWatcher::start(const QString& repositoryPath, Clock::Duration folderLatency) {
    delete repositoryWatcher_.data();
    auto* watcher = new RepositoryWatcher(repositoryPath, clock_, folderLatency, this);
    repositoryWatcher_ = watcher;
    connect(watcher, &RepositoryWatcher::repositoryChanged, this, &WorkingTreeWatcher::handleFolderReport);
    LifetimeGuard guard(this);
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
}

void WorkingTreeWatcher::handleFolderReport(const QSet<QString>& paths, bool everything) {
    bool references = everything;
    for (const auto& path : paths) {
        if (references) break;
        references = RepositoryWatchEventFilter::isReferenceChange(path);
    }
    scheduleRefresh(references && !ownOperationRecent());
}

void WorkingTreeWatcher::scheduleRefresh(bool referencesChanged) {
    referencesPending_ = referencesPending_ || referencesChanged;
    debounce_.cancel();
    debounce_ = clock_.singleShot(debounceDelay_, this, [this] { requestRefresh(); });
}

void WorkingTreeWatcher::beginOwnOperation() { ++ownOperations_; }

void WorkingTreeWatcher::endOwnOperation() {
    if (ownOperations_ > 0) --ownOperations_;
    lastOwnOperationEnd_ = clock_.now();
    anyOwnOperationEnded_ = true;
}

bool WorkingTreeWatcher::ownOperationRecent() const {
    if (ownOperations_ > 0) return true;
    return anyOwnOperationEnded_ && clock_.now() - lastOwnOperationEnd_ < ownOperationGrace;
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
    startDetached(runRefresh(generation_, references), [](const std::exception_ptr&) {
        // runRefresh records its own failures; only its owner's end lands here.
    });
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
    if (std::exchange(needsFollowUpRefresh_, false)) startRefresh();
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
