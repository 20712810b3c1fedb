#include "Core/Git/RepositoryWatcher.h"

#include "Core/Utilities/BlockingCall.h"
#include "Core/Utilities/PathText.h"
#include "Support/BusyPool.h"
#include "Support/GitFixture.h"
#include "Support/InotifyWatches.h"
#include "Support/ManualClock.h"
#include "Support/TaskWait.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <sys/inotify.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

namespace repository_watcher_tests {

using namespace nemora;
using nemora::testing::BusyPool;
using nemora::testing::inotifyWatchCount;
using nemora::testing::ManualClock;
using nemora::testing::processEventsUntil;
using nemora::testing::waitForTask;

namespace {

struct Report {
    QSet<QString> paths;
    bool everything;
};

// A watcher on a real folder; batches are delivered when the test moves the
// clock, so nothing here depends on how fast the kernel is.
class WatchedFolder {
public:
    explicit WatchedFolder(std::filesystem::path root)
        : root_(std::move(root)), watcher_(QString::fromStdString(root_.string()), clock_) {
        QObject::connect(&watcher_, &RepositoryWatcher::repositoryChanged,
                         [this](const QSet<QString>& paths, bool everything) {
                             reports_.push_back(Report{paths, everything});
                         });
        waitForTask(watcher_.start());
    }

    void write(const std::string& relative, const std::string& content = "x\n") const {
        std::filesystem::create_directories((root_ / relative).parent_path());
        std::ofstream(root_ / relative) << content;
    }

    // Collects reports until `path` shows up. A batch is due a latency after
    // its first change, or, when folders were being walked then, once the
    // walks are over; a burst may arrive split.
    bool reported(const QString& path) {
        for (int round = 0; round < 10; ++round) {
            if (contains(path)) return true;
            if (!processEventsUntil([&] { return contains(path) || clock_.pendingTimerCount() > 0; },
                                    std::chrono::seconds(5))) {
                return false;
            }
            if (clock_.pendingTimerCount() > 0) clock_.advance(RepositoryWatcher::defaultLatency);
        }
        return contains(path);
    }

    bool contains(const QString& path) const {
        return std::any_of(reports_.begin(), reports_.end(),
                           [&](const Report& report) { return report.paths.contains(path); });
    }

    RepositoryWatcher& watcher() { return watcher_; }
    ManualClock& clock() { return clock_; }
    const std::vector<Report>& reports() const { return reports_; }

private:
    std::filesystem::path root_;
    ManualClock clock_;
    RepositoryWatcher watcher_;
    std::vector<Report> reports_;
};

QByteArray overflowRecord() {
    inotify_event event{};
    event.wd = -1;
    event.mask = IN_Q_OVERFLOW;
    QByteArray buffer(sizeof event, '\0');
    std::memcpy(buffer.data(), &event, sizeof event);
    return buffer;
}

// A record about a name in the repository's root folder, which is the first
// watch of a new inotify instance.
QByteArray rootRecord(std::uint32_t mask, const char* name) {
    inotify_event event{};
    event.wd = 1;
    event.mask = mask;
    event.len = 16;
    QByteArray buffer(sizeof event + event.len, '\0');
    std::memcpy(buffer.data(), &event, sizeof event);
    std::memcpy(buffer.data() + sizeof event, name, std::strlen(name));
    return buffer;
}

}  // namespace

TEST(RepositoryWatcherTest, ReportsOutsideEditsAndFilesOfNewFoldersRelativeToTheRoot) {
    kelvane::testing::GitFixture git;
    git.commitFile("a.txt", "one\n", "first");
    WatchedFolder folder(git.repo());

    folder.write("a.txt", "two\n");
    EXPECT_TRUE(folder.reported("a.txt"));

    // The file lands before the new folders can be watched: the watcher
    // reports what it finds when it adds them.
    folder.write("new/deeper/b.txt");
    EXPECT_TRUE(folder.reported("new/deeper/b.txt"));

    // And the new folder is watched from then on.
    folder.write("new/deeper/c.txt");
    EXPECT_TRUE(folder.reported("new/deeper/c.txt"));
}

// Folders are watched by their names' bytes: a folder whose name is not
// UTF-8, there from the start or made later, still reports its files.
TEST(RepositoryWatcherTest, FoldersWhoseNamesAreNotUTF8AreWatched) {
    kelvane::testing::GitFixture git;
    git.write("caf\xe9/a.txt", "one\n");
    WatchedFolder folder(git.repo());

    folder.write("caf\xe9/a.txt", "two\n");
    EXPECT_TRUE(folder.reported(pathText("caf\xe9/a.txt")));
    folder.write("new\xff/b.txt");
    EXPECT_TRUE(folder.reported(pathText("new\xff/b.txt")));
    folder.write("new\xff/c.txt");
    EXPECT_TRUE(folder.reported(pathText("new\xff/c.txt")));
}

TEST(RepositoryWatcherTest, RepositoryUnderAnIgnoredFolderNameStillReportsAndTrackedLockFilesCount) {
    kelvane::testing::GitFixture git(false);
    const auto repository = git.root() / "target" / "project~";
    std::filesystem::create_directories(repository);
    git.gitIn(repository, {"init", "-q"});
    std::ofstream(repository / "Cargo.lock") << "v1\n";
    WatchedFolder folder(repository);

    folder.write("Cargo.lock", "v2\n");
    EXPECT_TRUE(folder.reported("Cargo.lock"));
}

TEST(RepositoryWatcherTest, PlacesNoWatchInObjectStoreOrBuildFolders) {
    kelvane::testing::GitFixture git;
    git.commitFile("a.txt", "one\n", "first");
    std::filesystem::create_directories(git.repo() / "web" / "node_modules" / "pkg" / "lib");
    std::filesystem::create_directories(git.repo() / "target" / "debug");
    std::size_t objectFolders = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(git.repo() / ".git" / "objects")) {
        if (entry.is_directory()) ++objectFolders;
    }
    ASSERT_GT(objectFolders, 0u);
    std::size_t watchable = 0;
    for (auto it = std::filesystem::recursive_directory_iterator(git.repo()); it != decltype(it){}; ++it) {
        const auto name = it->path().filename();
        if (it->is_directory() && (name == "objects" || name == "node_modules" || name == "target")) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_directory()) ++watchable;
    }
    WatchedFolder folder(git.repo());
    EXPECT_EQ(inotifyWatchCount(), watchable + 1);  // + the root

    folder.write("web/node_modules/pkg/lib/x.js");
    folder.write("target/debug/a.o");
    folder.write("marker.txt");
    EXPECT_TRUE(folder.reported("marker.txt"));
    for (const auto& report : folder.reports()) {
        EXPECT_EQ(report.paths, QSet<QString>{"marker.txt"});
    }
}

TEST(RepositoryWatcherTest, GitsOwnBookkeepingReportsAtMostTheIndexAndAnIdleRepositoryNothing) {
    kelvane::testing::GitFixture git;
    git.commitFile("a.txt", "one\n", "first");
    WatchedFolder folder(git.repo());

    // A status refreshes the index; whether its entries changed is for the
    // receiver to read.
    git.gitOK({"status", "--porcelain"});
    git.gitOK({"update-index", "--refresh"});
    processEventsUntil([&] { return folder.clock().pendingTimerCount() > 0; }, std::chrono::milliseconds(300));
    folder.clock().advance(std::chrono::seconds(10));
    for (const auto& report : folder.reports()) EXPECT_EQ(report.paths, QSet<QString>{".git/index"});

    const auto reported = folder.reports().size();
    EXPECT_FALSE(processEventsUntil([&] { return folder.clock().pendingTimerCount() > 0; },
                                    std::chrono::milliseconds(300)));
    folder.clock().advance(std::chrono::seconds(10));
    EXPECT_EQ(folder.reports().size(), reported);
}

TEST(RepositoryWatcherTest, QueueOverflowReportsEverythingOncePerBatch) {
    kelvane::testing::GitFixture git;
    WatchedFolder folder(git.repo());

    folder.watcher().processEventBuffer(overflowRecord() + overflowRecord());
    folder.clock().advance(RepositoryWatcher::defaultLatency);
    // The batch waits for the tree to be walked again.
    ASSERT_TRUE(processEventsUntil([&] { return !folder.reports().empty(); }));
    nemora::testing::drainEvents();
    folder.clock().advance(std::chrono::seconds(5));
    ASSERT_EQ(folder.reports().size(), 1u);
    EXPECT_TRUE(folder.reports()[0].everything);
}

TEST(RepositoryWatcherTest, FoldersMadeWhileTheKernelDroppedEventsAreWatchedAfterTheOverflow) {
    std::ifstream limitFile("/proc/sys/fs/inotify/max_queued_events");
    long queueLimit = 0;
    if (!(limitFile >> queueLimit) || queueLimit <= 0 || queueLimit > 200000) {
        GTEST_SKIP() << "the kernel's event queue is too large to fill here";
    }
    kelvane::testing::GitFixture git;
    git.commitFile("a.txt", "one\n", "first");
    WatchedFolder folder(git.repo());

    // Nothing reads the queue meanwhile (the test holds the GUI thread).
    // Writes to two files in turn queue one event each (the kernel merges
    // only repeats of the last one), so the queue overflows and the new
    // folders' creation is lost.
    {
        std::ofstream first(git.repo() / "a.txt", std::ios::app);
        std::ofstream second(git.repo() / "b.txt", std::ios::app);
        for (long i = 0; i <= queueLimit; ++i) (i % 2 ? second : first) << 'x' << std::flush;
    }
    folder.write("lost/inner/first.txt");

    ASSERT_TRUE(processEventsUntil([&] {
        if (folder.clock().pendingTimerCount() > 0) folder.clock().advance(RepositoryWatcher::defaultLatency);
        return std::any_of(folder.reports().begin(), folder.reports().end(),
                           [](const Report& report) { return report.everything; });
    }));

    folder.write("lost/inner/second.txt");
    EXPECT_TRUE(folder.reported("lost/inner/second.txt"));
}

TEST(RepositoryWatcherTest, AFolderMovedInIsWalkedOffTheGuiThreadAndReportedInOneBatch) {
    kelvane::testing::GitFixture git;
    WatchedFolder folder(git.repo());
    const std::size_t watchedBefore = inotifyWatchCount();

    // Made outside, then moved in whole: the kernel reports one name.
    const auto outside = git.root() / "outside-big";
    for (int f = 0; f < 200; ++f) {
        for (int i = 0; i < 5; ++i) {
            const auto file = outside / ("d" + std::to_string(f)) / ("f" + std::to_string(i) + ".txt");
            std::filesystem::create_directories(file.parent_path());
            std::ofstream(file) << i;
        }
    }
    std::filesystem::rename(outside, git.repo() / "big");

    // The record the kernel queues for the move, handed over before the
    // kernel's own is read. The walk runs on the pool: the window goes on.
    BusyPool busy;
    folder.watcher().processEventBuffer(rootRecord(IN_MOVED_TO | IN_ISDIR, "big"));
    EXPECT_EQ(inotifyWatchCount(), watchedBefore) << "walked on the pool, not here";
    busy.release();

    ASSERT_TRUE(folder.reported("big/d199/f4.txt"));
    EXPECT_EQ(inotifyWatchCount(), watchedBefore + 201);
    // What the walk found joins the batch of the move: one report, not two.
    ASSERT_TRUE(folder.reports()[0].paths.contains("big"));
    EXPECT_EQ(folder.reports()[0].paths.size(), 1u + 200u + 1000u);

    // Watched from then on.
    folder.write("big/d7/later.txt");
    EXPECT_TRUE(folder.reported("big/d7/later.txt"));
}

TEST(RepositoryWatcherTest, StopDuringAWalkReportsNothing) {
    kelvane::testing::GitFixture git;
    WatchedFolder folder(git.repo());

    folder.write("new/deeper/a.txt");
    BusyPool busy;
    folder.watcher().processEventBuffer(rootRecord(IN_CREATE | IN_ISDIR, "new") + overflowRecord());
    folder.watcher().stop();
    busy.release();
    blockingCallPool().waitForDone();
    nemora::testing::drainEvents();
    folder.clock().advance(std::chrono::seconds(5));
    EXPECT_TRUE(folder.reports().empty());
    // The descriptor closes once the stopped walks have let go of it.
    EXPECT_TRUE(processEventsUntil([] { return inotifyWatchCount() == 0; }));
}

TEST(RepositoryWatcherTest, StopDropsThePendingBatchAndEndsReports) {
    kelvane::testing::GitFixture git;
    WatchedFolder folder(git.repo());

    folder.write("a.txt");
    ASSERT_TRUE(processEventsUntil([&] { return folder.clock().pendingTimerCount() > 0; }));
    folder.watcher().stop();
    folder.write("b.txt");
    nemora::testing::drainEvents();
    folder.clock().advance(std::chrono::seconds(1));
    EXPECT_TRUE(folder.reports().empty());
    // The descriptor closes once the stopped walks have let go of it.
    EXPECT_TRUE(processEventsUntil([] { return inotifyWatchCount() == 0; }));
}

}  // namespace repository_watcher_tests
