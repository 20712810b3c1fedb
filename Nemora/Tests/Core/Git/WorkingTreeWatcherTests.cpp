/*
 * Drives the watcher's timing and bookkeeping with no files and no git: the tests hand it reports
 * directly, move a manual clock through the quiet period, and hold each reload open until they
 * release it. A report starts or restarts a quiet period of 150 ms, the end of that period starts
 * a reload, and reports during a reload are owed one follow-up. The references are refreshed after
 * the reload. Since both time and reloads stand still until moved, the counts can be checked
 * exactly between steps.
 */
#include "Core/Git/WorkingTreeWatcher.h"

#include "Core/Managers/WorkingTreeRefreshing.h"
#include "Support/ManualClock.h"
#include "Support/ManualEvent.h"
#include "Support/RecordingCrashReporter.h"
#include "Support/TaskWait.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <stdexcept>

namespace working_tree_watcher_tests {

using namespace nemora;
using namespace std::chrono_literals;
using nemora::testing::drainEvents;
using nemora::testing::ManualClock;
using nemora::testing::ManualEvent;
using nemora::testing::RecordingCrashReporter;

namespace {

// Each reload stays "in git" until the test releases it.
class HeldRefresher final : public WorkingTreeRefreshing {
public:
    // Counts the reload before suspending, so a test sees it as started while it is still held.
    // The failure flag is copied and cleared before the wait, so it applies to this reload alone
    // and not to a follow-up.
    QCoro::Task<void> loadWorkingTreeFromFS() override {
        ++started;
        auto& release = *releases.emplace_back(std::make_unique<ManualEvent>());
        const bool fail = failNext;
        failNext = false;
        co_await release.wait();
        if (fail) throw std::runtime_error("status failed");
    }

    // Events stay in the list once released, so later calls set them again. Draining lets the code
    // that waits on the reloads run before the test goes on to its checks.
    void releaseAll() {
        for (auto& release : releases) release->set();
        drainEvents();
    }

    int started = 0;
    bool failNext = false;
    std::deque<std::unique_ptr<ManualEvent>> releases;
};

// The watcher is declared last because it is built from the clock, refresher and reporter above
// it. It sits in a pointer so that a test can destroy it early; the destructor's reset then finds
// it null and does nothing.
struct WatcherFixture {
    ManualClock clock;
    HeldRefresher refresher;
    RecordingCrashReporter crashes;
    int referenceRefreshes = 0;
    std::unique_ptr<WorkingTreeWatcher> watcher =
        std::make_unique<WorkingTreeWatcher>(refresher, crashes, clock, Clock::Duration{150});

    WatcherFixture() {
        watcher->setReferencesRefresh([this]() -> QCoro::Task<void> {
            ++referenceRefreshes;
            co_return;
        });
    }
    // Reloads still held end too, with the watcher gone.
    ~WatcherFixture() {
        watcher.reset();
        refresher.releaseAll();
    }
};

}  // namespace

TEST(WorkingTreeWatcherTest, ABurstOfReportsReloadsOnceAQuietPeriodAfterTheLast) {
    WatcherFixture f;
    // The reports come at 0, 20, 40, 60 and 80 ms and the loop leaves the clock at 100. The reload
    // is due at 80 + 150 = 230 ms, so 129 ms more, at 229, is still too early.
    for (int i = 0; i < 5; ++i) {
        f.watcher->scheduleRefresh();
        f.clock.advance(20ms);
    }
    f.clock.advance(129ms);  // 149 ms after the last report
    EXPECT_EQ(f.refresher.started, 0);
    f.clock.advance(1ms);
    EXPECT_EQ(f.refresher.started, 1);
    f.refresher.releaseAll();
    f.clock.advance(10s);
    EXPECT_EQ(f.refresher.started, 1);
    EXPECT_EQ(f.referenceRefreshes, 0);
}

TEST(WorkingTreeWatcherTest, ReportsDuringAReloadLeadToExactlyOneFollowUp) {
    WatcherFixture f;
    f.watcher->scheduleRefresh();
    f.clock.advance(150ms);
    ASSERT_EQ(f.refresher.started, 1);

    // Four quiet periods run out while the first reload is held. They must merge into a single
    // follow-up, not queue up as four.
    for (int i = 0; i < 4; ++i) {
        f.watcher->scheduleRefresh();
        f.clock.advance(200ms);  // each one's quiet period ends while the reload runs
    }
    EXPECT_EQ(f.refresher.started, 1);  // never two at once
    f.refresher.releaseAll();
    EXPECT_EQ(f.refresher.started, 2);
    f.refresher.releaseAll();
    EXPECT_EQ(f.refresher.started, 2);
}

TEST(WorkingTreeWatcherTest, AFailedReloadIsRecordedAndWatchingGoesOn) {
    WatcherFixture f;
    f.refresher.failNext = true;
    f.watcher->scheduleRefresh();
    f.clock.advance(150ms);
    f.refresher.releaseAll();

    ASSERT_EQ(f.crashes.count(), 1u);
    EXPECT_EQ(f.crashes.lastContextText("area"), "working_tree_watcher");
    EXPECT_EQ(f.crashes.lastContextText("outcome"), "background_refresh_failed");

    // A failed reload must not leave the watcher believing one is still running, or this report
    // would only be noted for a follow-up that never comes.
    f.watcher->scheduleRefresh();
    f.clock.advance(150ms);
    EXPECT_EQ(f.refresher.started, 2);
}

TEST(WorkingTreeWatcherTest, StopEndsQuietPeriodsAndFollowUps) {
    {
        WatcherFixture f;  // stopped while waiting
        f.watcher->scheduleRefresh();
        f.clock.advance(100ms);
        f.watcher->stop();
        f.clock.advance(1s);
        EXPECT_EQ(f.refresher.started, 0);
    }
    {
        WatcherFixture f;  // stopped while reloading, a follow-up requested
        f.watcher->scheduleRefresh();
        f.clock.advance(150ms);
        // This quiet period ends at 300 ms with the first reload still held, so a follow-up is
        // owed when stop() is called. Releasing the reload must not start it.
        f.watcher->scheduleRefresh();
        f.clock.advance(150ms);
        f.watcher->stop();
        f.refresher.releaseAll();
        f.clock.advance(1s);
        EXPECT_EQ(f.refresher.started, 1);
    }
    {
        WatcherFixture f;  // released with a quiet period pending
        f.watcher->scheduleRefresh();
        f.watcher.reset();
        f.clock.advance(1s);
        EXPECT_EQ(f.refresher.started, 0);
    }
}

TEST(WorkingTreeWatcherTest, RefWritesRefreshTheReferencesOncePerBurstAfterTheLists) {
    struct Case {
        const char* name;
        QSet<QString> paths;
        bool everything;
        // How many refreshes of the references are expected for the whole burst, not for each
        // report.
        int referenceRefreshes;
    };
    // The window's own ref moves are refreshed too: the refresh compares
    // what it reads with what the window shows.
    const Case cases[] = {
        {"edit only", {"src/a.c"}, false, 0},
        {"commit", {".git/HEAD", ".git/refs/heads/main", ".git/logs/HEAD"}, false, 1},
        {"packed refs", {".git/packed-refs"}, false, 1},
        {"older stash dropped", {".git/logs/refs/stash"}, false, 1},
        {"lost event queue", {}, true, 1},
    };
    // Reports come at 0, 50 and 100 ms, and the loop ends at 150 with the reload not due before
    // 250. The further 150 ms reach 300, so the three reports give one reload, and whatever they
    // said about refs must be remembered until it has finished.
    for (const auto& c : cases) {
        WatcherFixture f;
        // Three reports of one burst.
        for (int i = 0; i < 3; ++i) {
            f.watcher->handleFolderReport(c.paths, c.everything);
            f.clock.advance(50ms);
        }
        f.clock.advance(150ms);
        EXPECT_EQ(f.refresher.started, 1) << c.name;
        EXPECT_EQ(f.referenceRefreshes, 0) << c.name;  // after the working tree
        f.refresher.releaseAll();
        EXPECT_EQ(f.referenceRefreshes, c.referenceRefreshes) << c.name;
    }
}

}  // namespace working_tree_watcher_tests
