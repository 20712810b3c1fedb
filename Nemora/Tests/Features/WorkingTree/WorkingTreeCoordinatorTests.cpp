// The working-tree event coordinator over the scripted engine: what each
// event does to the lists, the line counts and the selection, the engine's
// order kept across a reload held in git, and nothing left running once the
// model is gone.
#include "Features/WorkingTree/WorkingTreeCoordinator.h"

#include "Features/WorkingTree/WorkingTreeWorld.h"
#include "Support/ManualEvent.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace working_tree_coordinator_tests {

using namespace nemora;
using namespace nemora::testing;
using Event = kelvane::GitEvent;
using Protocol = kelvane::GitRepositoryProtocol;
using Rows = WorkingTreeViewModel::RowSet;

namespace {

// The events only need some hunk to carry; the expected work depends on the path beside it.
kelvane::DiffHunk someHunk() {
    kelvane::DiffHunk hunk;
    hunk.id = 0;
    hunk.header = "@@ -1 +1 @@";
    return hunk;
}

// Writes down what the coordinator asks of it; a reload swaps in the lists
// of `after` and, when `gate` is given, waits for it first.
class RecordingHandler final : public WorkingTreeEventHandling {
public:
    const std::vector<GitFile>& unstaged() const override { return unstaged_; }
    const std::vector<GitFile>& staged() const override { return staged_; }
    // Logs both ends of a reload, so that work which slips in between would show up between "load"
    // and "loaded".
    QCoro::Task<void> loadWorkingTree() override {
        log.push_back("load");
        if (gate) {
            // The wait is kept in a local, so it lives in the coroutine's frame for as long as the
            // coroutine is suspended on it.
            auto opened = gate->wait();
            co_await opened;
        }
        // The lists change only after the gate has opened; until then unstaged() and staged()
        // still give the state before the reload.
        unstaged_ = afterUnstaged;
        staged_ = afterStaged;
        log.push_back("loaded");
    }
    void refreshLineStats() override { log.push_back("stats"); }
    void setSelectedRow(const std::optional<std::string>& id) override {
        log.push_back("select(" + id.value_or("none") + ")");
    }
    // Writes both lists into the log, for example "next(b.txt::unstaged, [a.txt b.txt] ->
    // [a.txt])", so a test sees which list was taken before the reload and which after it.
    void selectSourceListRow(const GitFile& file, const std::vector<GitFile>& previousList,
                             const std::vector<GitFile>& currentList) override {
        log.push_back("next(" + file.id() + ", " + paths(previousList) + " -> " + paths(currentList) + ")");
    }
    // erase() returns how many entries it removed, so the first question about a path is answered
    // with true and uses the claim up.
    bool claimStagingWithSelectionSet(const std::string& path) override { return claimed.erase(path) > 0; }

    static std::string paths(const std::vector<GitFile>& list) {
        std::string text;
        for (const auto& file : list) text += (text.empty() ? "" : " ") + file.path();
        return "[" + text + "]";
    }

    std::vector<GitFile> unstaged_;
    std::vector<GitFile> staged_;
    std::vector<GitFile> afterUnstaged;
    std::vector<GitFile> afterStaged;
    ManualEvent* gate = nullptr;
    std::vector<std::string> log;
    std::set<std::string> claimed;
};

struct Coordinated {
    Coordinated() { coordinator.start(); }
    // Sends `event`, then the unstaging of "m.txt", which every staged list
    // holds: its last step names that file, which no event's own work does, so
    // the work runs in order and everything before the marker's three steps is
    // the event's.
    std::vector<std::string> workFor(const Event& event) {
        handler.log.clear();
        w.fake->sendEvent(event);
        w.fake->sendEvent(Event::FileUnstaged{"m.txt"});
        const auto marked = [&] { return !handler.log.empty() && handler.log.back().starts_with("next(m.txt::staged"); };
        EXPECT_TRUE(processEventsUntil([&] { return marked() && !coordinator.isBusy(); }));
        // If the wait failed, the log may hold fewer than three entries, and stepping back three
        // from its end would leave the vector.
        if (handler.log.size() < 3) return handler.log;
        // Cuts off the marker's load, loaded and next. For AllFilesStaged the log has six entries,
        // and the first three are returned.
        return std::vector<std::string>(handler.log.begin(), handler.log.end() - 3);
    }

    // The coordinator is built from the world's session and a pointer to the handler, so it is
    // declared after both and destroyed before them.
    WorkingTreeWorld w;
    RecordingHandler handler;
    WorkingTreeCoordinator coordinator{w.session.context(), &handler};
};

TEST(WorkingTreeCoordinatorTest, EachEventQueuesItsWork) {
    const kelvane::DiffHunk hunk = someHunk();
    struct Case {
        Event event;
        std::vector<std::string> work;
    };
    // A next row is asked for when the file stood in the list it leaves, as that list was before
    // the reload: the unstaged one for a staging, the staged one for an unstaging. What the reload
    // brings does not matter: s.txt is still staged afterwards, and its row is asked for all the
    // same.
    const std::vector<Case> cases{
        {Event::FileStaged{"b.txt"}, {"load", "loaded", "next(b.txt::unstaged, [a.txt b.txt] -> [a.txt])"}},
        {Event::HunkStaged{hunk, "b.txt"}, {"load", "loaded", "next(b.txt::unstaged, [a.txt b.txt] -> [a.txt])"}},
        {Event::FileUnstaged{"s.txt"}, {"load", "loaded", "next(s.txt::staged, [s.txt m.txt] -> [s.txt b.txt m.txt])"}},
        {Event::HunkUnstaged{hunk, "s.txt"}, {"load", "loaded", "next(s.txt::staged, [s.txt m.txt] -> [s.txt b.txt m.txt])"}},
        // Not in the source list before the reload: the selection is left alone.
        {Event::FileStaged{"elsewhere.txt"}, {"load", "loaded"}},
        {Event::FileUnstaged{"a.txt"}, {"load", "loaded"}},
        {Event::FileDiscarded{"a.txt"}, {"load", "loaded", "stats"}},
        {Event::HunkDiscarded{hunk, "a.txt"}, {"load", "loaded", "stats"}},
        {Event::AllFilesDiscarded{}, {"load", "loaded", "stats", "select(none)"}},
        {Event::AllFilesStaged{}, {"load", "loaded", "select(none)"}},
        {Event::AllFilesUnstaged{}, {"load", "loaded", "select(none)"}},
        {Event::HunkReverted{hunk, "a.txt"}, {"stats"}},
        {Event::Stashed{"stash@{0}"}, {"stats", "select(none)"}},
        // The repository router's, or nobody's.
        {Event::Pushed{"origin", "main"}, {}},
        {Event::StashPopped{"s"}, {}},
        {Event::StashApplied{}, {}},
        {Event::BranchChanged{"main"}, {}},
        {Event::ResetCompleted{}, {}},
        {Event::OperationAborted{}, {}},
        {Event::IgnoreUpdated{"*.log"}, {}},
        {Event::StartMerging{"other"}, {}},
    };
    Coordinated c;
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.event.caseName());
        // Set again for each case, because the reload of the case before has swapped the lists.
        // m.txt stands in the staged list both before and after the event's reload, so the marker
        // finds it in either state.
        c.handler.unstaged_ = {unstagedRow("a.txt"), unstagedRow("b.txt")};
        c.handler.staged_ = {stagedRow("s.txt"), stagedRow("m.txt")};
        c.handler.afterUnstaged = {unstagedRow("a.txt")};
        c.handler.afterStaged = {stagedRow("s.txt"), stagedRow("b.txt"), stagedRow("m.txt")};
        EXPECT_EQ(c.workFor(entry.event), entry.work);
    }
}

TEST(WorkingTreeCoordinatorTest, AStagingTheHandlerClaimsReloadsWithoutANextRowAndOnlyOnce) {
    Coordinated c;
    const auto lists = [&] {
        c.handler.unstaged_ = {unstagedRow("a.txt"), unstagedRow("b.txt")};
        c.handler.staged_ = {stagedRow("s.txt"), stagedRow("m.txt")};
        c.handler.afterUnstaged = {unstagedRow("a.txt")};
        c.handler.afterStaged = {stagedRow("s.txt"), stagedRow("b.txt"), stagedRow("m.txt")};
    };
    // Claimed too when a reload elsewhere already dropped the file.
    c.handler.claimed = {"b.txt", "elsewhere.txt"};
    // The lists are restored before each event, since a reload leaves b.txt out of the unstaged
    // list and a missing next row would then prove nothing about the claim.
    lists();
    EXPECT_EQ(c.workFor(Event::FileStaged{"elsewhere.txt"}), (std::vector<std::string>{"load", "loaded"}));
    lists();
    EXPECT_EQ(c.workFor(Event::FileStaged{"b.txt"}), (std::vector<std::string>{"load", "loaded"}));
    // elsewhere.txt was in no list and its claim is gone as well, so the handler is asked whether
    // or not the file is found in the source list.
    EXPECT_TRUE(c.handler.claimed.empty());
    lists();
    // The same event a second time finds no claim left and gets its next row in the ordinary way.
    EXPECT_EQ(c.workFor(Event::FileStaged{"b.txt"}),
              (std::vector<std::string>{"load", "loaded", "next(b.txt::unstaged, [a.txt b.txt] -> [a.txt])"}));
}

TEST(WorkingTreeCoordinatorTest, AnEventThatArrivesDuringAReloadWaitsForIt) {
    Coordinated c;
    int reads = 0;
    // eventRead tells that an event was taken from the stream, which is not the same as its work
    // being done; the tests use it to know that an event has arrived and is waiting.
    QObject::connect(&c.coordinator, &WorkingTreeCoordinator::eventRead, [&reads] { ++reads; });
    ManualEvent gate;
    c.handler.gate = &gate;
    c.handler.unstaged_ = {unstagedRow("a.txt"), unstagedRow("b.txt")};
    c.handler.afterUnstaged = {unstagedRow("b.txt")};
    c.w.fake->sendEvent(Event::FileStaged{"a.txt"});
    ASSERT_TRUE(processEventsUntil([&] { return c.handler.log == std::vector<std::string>{"load"}; }));
    c.w.fake->sendEvent(Event::Committed{"abc"});
    // Both events have been read while the gate is still closed. Draining the event loop then
    // gives the commit's work every chance to run early, and the log must still hold the one
    // "load".
    ASSERT_TRUE(processEventsUntil([&] { return reads == 2; }));
    drainEvents();
    EXPECT_EQ(c.handler.log, std::vector<std::string>{"load"});

    gate.set();
    ASSERT_TRUE(processEventsUntil([&] { return !c.coordinator.isBusy(); }));
    // The previous list is still [a.txt b.txt], although the handler's own list has been replaced
    // by now, so it was taken before the reload began.
    EXPECT_EQ(c.handler.log, (std::vector<std::string>{"load", "loaded", "next(a.txt::unstaged, [a.txt b.txt] -> [b.txt])",
                                                       "stats", "select(none)"}));
}

// A staged file, then a commit: the commit's work waits for the reload held
// in git, and the two land in the engine's order.
TEST(WorkingTreeCoordinatorTest, ABurstIsWorkedOffInOrderOneReloadAtATime) {
    WorkingTreeWorld w;
    w.workingTree({changed("a.txt"), changed("b.txt"), changed("c.txt")});
    // b.txt is selected so that its staging has a selection to move on; the commit queued behind
    // it then has to clear that selection.
    w.model->setSelectedRow("b.txt::unstaged");
    w.script({changed("a.txt"), stagedFile("b.txt"), changed("c.txt")});
    auto reload = w.fake->hold(&Protocol::getWorkingTreeStatus);
    int reads = 0;
    QObject::connect(&w.model->coordinator(), &WorkingTreeCoordinator::eventRead, [&reads] { ++reads; });

    w.fake->sendEvent(Event::FileStaged{"b.txt"});
    w.fake->sendEvent(Event::Committed{"abc"});
    w.fake->sendEvent(Event::FileDiscarded{"c.txt"});
    ASSERT_TRUE(reload.waitUntilEntered());
    ASSERT_TRUE(processEventsUntil([&] { return reads == 3; }));
    drainEvents();
    // The commit's work starts with the line counts, so a call here would mean that it had
    // overtaken the held reload.
    EXPECT_EQ(w.fake->callCount(&Protocol::getLineStats), 0u) << "the commit waits for the reload";
    // One read filled the lists at the start and the second is the one held; the discard, already
    // read from the stream, must not have begun a third.
    EXPECT_EQ(w.fake->callCount(&Protocol::getWorkingTreeStatus), 2u) << "one reload at a time";
    EXPECT_EQ(w.model->selectedRow(), "b.txt::unstaged");

    reload.release();
    ASSERT_TRUE(processEventsUntil([&] { return !w.model->coordinator().isBusy(); }));
    // The commit and the discard each refresh the line counts, which makes two calls.
    ASSERT_TRUE(w.fake->waitForCall(&Protocol::getLineStats, 2));
    // Selected after the reload, cleared by the commit, kept by the discard.
    EXPECT_EQ(w.model->selectedRow(), std::nullopt);
    // The third read is the discard's; the commit reloads nothing.
    EXPECT_EQ(w.fake->callCount(&Protocol::getWorkingTreeStatus), 3u);
}

TEST(WorkingTreeCoordinatorTest, DestroyingTheModelEndsTheSubscriptionAndQueuedWorkDoesNothing) {
    WorkingTreeWorld w;
    w.workingTree({changed("a.txt"), changed("b.txt")});
    // Others may listen to the engine as well, so the count is compared with itself and not with a
    // fixed number.
    const auto streams = w.fake->eventStreamCount();
    ASSERT_GE(streams, 1u);
    auto reload = w.fake->hold(&Protocol::getWorkingTreeStatus);
    int reads = 0;
    QObject::connect(&w.model->coordinator(), &WorkingTreeCoordinator::eventRead, [&reads] { ++reads; });
    w.fake->sendEvent(Event::FileStaged{"a.txt"});
    w.fake->sendEvent(Event::Committed{"abc"});
    ASSERT_TRUE(reload.waitUntilEntered());
    // Once both events are read, the commit's work is queued behind the held reload, which is the
    // state the model is destroyed in.
    ASSERT_TRUE(processEventsUntil([&] { return reads == 2; }));

    w.model.reset();
    EXPECT_EQ(w.fake->eventStreamCount(), streams - 1);
    // The reload in git still ends and publishes; nothing of the model runs after it.
    bool published = false;
    // Listens on the working tree manager, which lives on without the model, to learn when the
    // held read has gone all the way through.
    QObject::connect(&w.tree(), &WorkingTreeManager::contentPublished, [&published] { published = true; });
    kelvane::WorkingTreeStatus::Files after;
    after.insertOrAssign("b.txt", changed("b.txt"));
    reload.release(kelvane::WorkingTreeStatus(std::move(after)));
    ASSERT_TRUE(processEventsUntil([&] { return published; }));
    drainEvents();
    w.fake->sendEvent(Event::Committed{"def"});
    drainEvents();
    // The queued commit and the one sent later would each have asked for line counts, so zero
    // calls show that neither was worked off.
    EXPECT_EQ(w.fake->callCount(&Protocol::getLineStats), 0u);
    EXPECT_EQ(w.alerts.shownCount(), 0);
}

}  // namespace

}  // namespace working_tree_coordinator_tests
