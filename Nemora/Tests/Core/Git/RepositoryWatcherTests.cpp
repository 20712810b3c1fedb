#include "Core/Git/RepositoryWatcher.h"

#include "Support/GitFixture.h"
#include "Support/ManualClock.h"
#include "Support/TaskWait.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <sys/inotify.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

using namespace nemora;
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

    // Waits until the kernel's events opened a batch, then delivers it.
    bool deliverBatch() {
        if (!processEventsUntil([this] { return clock_.pendingTimerCount() > 0; }, std::chrono::seconds(5))) {
            return false;
        }
        clock_.advance(RepositoryWatcher::defaultLatency);
        return true;
    }

    // Collects reports until `path` shows up (a burst may arrive split).
    bool reported(const QString& path) {
        for (int batch = 0; batch < 5; ++batch) {
            for (const auto& report : reports_) {
                if (report.paths.contains(path)) return true;
            }
            if (!deliverBatch()) return false;
        }
        return false;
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
    EXPECT_EQ(folder.watcher().watchCount(), watchable + 1);  // + the root

    folder.write("web/node_modules/pkg/lib/x.js");
    folder.write("target/debug/a.o");
    folder.write("marker.txt");
    EXPECT_TRUE(folder.reported("marker.txt"));
    for (const auto& report : folder.reports()) {
        EXPECT_EQ(report.paths, QSet<QString>{"marker.txt"});
    }
}

TEST(RepositoryWatcherTest, GitsOwnBookkeepingAndAnIdleRepositoryReportNothing) {
    kelvane::testing::GitFixture git;
    git.commitFile("a.txt", "one\n", "first");
    WatchedFolder folder(git.repo());

    // A status refreshes the index; nothing the window shows changed.
    git.gitOK({"status", "--porcelain"});
    git.gitOK({"update-index", "--refresh"});
    EXPECT_FALSE(processEventsUntil([&] { return folder.clock().pendingTimerCount() > 0; },
                                    std::chrono::milliseconds(300)));
    folder.clock().advance(std::chrono::seconds(10));
    EXPECT_TRUE(folder.reports().empty());
}

TEST(RepositoryWatcherTest, QueueOverflowReportsEverythingOncePerBatch) {
    kelvane::testing::GitFixture git;
    WatchedFolder folder(git.repo());

    folder.watcher().processEventBuffer(overflowRecord() + overflowRecord());
    folder.clock().advance(RepositoryWatcher::defaultLatency);
    ASSERT_EQ(folder.reports().size(), 1u);
    EXPECT_TRUE(folder.reports()[0].everything);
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
    EXPECT_FALSE(folder.watcher().isWatching());
}
