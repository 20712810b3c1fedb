// Rounds of the batch resolution over a scripted loader and single-file flow:
// each file's load waits until the test lets it go, so the tests see which
// files run at once and in what order they start.
#include "Features/Conflict/Batch/ConflictBatchResolveFlow.h"

#include "Core/Git/ConflictBatchResolveProgress.h"
#include "Support/ManualClock.h"
#include "Support/ManualEvent.h"
#include "Support/TaskWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace conflict_batch_resolve_flow_tests {

using namespace nemora;
using nemora::testing::drainEvents;
using nemora::testing::ManualClock;
using nemora::testing::ManualEvent;
using nemora::testing::waitForTask;
using Progress = ConflictBatchResolveProgress;
using State = Progress::FileState::Case;
using RoundOutcome = ConflictBatchResolveFlowProtocol::RoundOutcome;
using Outcome = ConflictAutoResolveFlow::Outcome;

namespace {

kelvane::WorkingTreeFile conflicted(const std::string& path) {
    return kelvane::WorkingTreeFile(path, std::nullopt, kelvane::GitChangeType::conflicted());
}

// The paths run from file0 to file(count - 1). The tests script, hold and look up files by these
// names, and a count of 0 gives an empty round.
std::vector<kelvane::WorkingTreeFile> conflictedFiles(int count) {
    std::vector<kelvane::WorkingTreeFile> files;
    for (int i = 0; i < count; ++i) files.push_back(conflicted("file" + std::to_string(i)));
    return files;
}

// The counts agree with each other: 2 hunks are 1 applied plus 1 left to do by hand. Each call
// builds an equal value, so one test can script it as an outcome and compare the stored summary
// against a second copy.
ConflictResolveSummary reviewSummary() {
    ConflictResolveSummary summary;
    summary.hunkCount = 2;
    summary.appliedCount = 1;
    summary.manualCount = 1;
    summary.suggestions = {ConflictSuggestion{"kept both", 0.5, {"a", "b"}, {}}};
    return summary;
}

// What the scripted steps do for one file. Without a script a file loads
// and resolves completely.
struct Script {
    // Only `loaded` goes on to the resolve step; the other three end the file at its load.
    enum class Load { loaded, notContentConflict, autoResolved, fails };
    Load load = Load::loaded;
    std::optional<Outcome> outcome;  // none: complete
    bool held = false;               // the load waits for release(path)
    bool honoursCancel = true;       // a cancelled load throws when it ends
};

// Holds the flow, the progress it reports to and a log of what ran. The flow's steps and the
// signal handler capture `this`, so an instance has to stay where it was built until its round is
// over.
struct ScriptedRound {
    ManualClock clock;
    Progress progress;
    std::map<std::string, Script> scripts;
    std::map<std::string, std::shared_ptr<ManualEvent>> holds;
    std::vector<std::string> loadsStarted;
    std::vector<std::string> resolvesStarted;
    std::vector<std::string> resolvingOrder;
    std::size_t mostResolving = 0;

    // Members are initialised in declaration order, so the clock has to stand above the flow that
    // is built with it. The lambdas are plain functions that hand `this` to static coroutines as
    // an argument; a coroutine lambda would instead read its captures from the closure, which may
    // be gone when it resumes.
    ConflictBatchResolveFlow flow{
        [this](kelvane::WorkingTreeFile file, base::CancellationToken token) { return load(this, file, token); },
        [this](LoadedConflictSession session, base::CancellationToken token) { return resolve(this, session, token); },
        clock};

    // Samples the whole file list on each change signal instead of asking the flow, so the order
    // and the peak are what an observer of the progress would see.
    ScriptedRound() {
        QObject::connect(&progress, &Progress::filesChanged, [this] {
            std::size_t resolving = 0;
            for (const auto& entry : progress.files()) {
                if (entry.state.kind != State::resolving) continue;
                ++resolving;
                const auto& path = entry.file.path();
                // A path is noted only the first time it is seen resolving, since later signals
                // show the same file again while it is still running. Files that first show up in
                // the same signal are noted in list order.
                if (std::find(resolvingOrder.begin(), resolvingOrder.end(), path) == resolvingOrder.end()) {
                    resolvingOrder.push_back(path);
                }
            }
            mostResolving = std::max(mostResolving, resolving);
        });
    }

    // Has to come before the round starts, because a load copies its script when it begins.
    // Assigning a whole new Script to the path afterwards would clear `held` again; changing a
    // single field does not.
    void hold(const std::string& path) {
        scripts[path].held = true;
        holds[path] = std::make_shared<ManualEvent>();
    }
    // Throws if the path was never held. Draining the events lets the freed load, its resolution
    // and the start of the next file run before this returns, so a test can check the state on its
    // next line.
    void release(const std::string& path) {
        holds.at(path)->set();
        drainEvents();
    }
    State state(std::size_t index) const { return progress.files().at(index).state.kind; }

    // The file and the token are taken by value, so they live in the coroutine's frame and survive
    // the wait below.
    static QCoro::Task<ConflictLoadResult> load(ScriptedRound* round, kelvane::WorkingTreeFile file,
                                                base::CancellationToken token) {
        const std::string path = file.path();
        // Logged before the wait, so a held load already counts as started.
        round->loadsStarted.push_back(path);
        // The index operator gives an unscripted file a default Script, which loads and resolves
        // completely.
        const Script script = round->scripts[path];
        if (script.held) co_await round->holds.at(path)->wait();
        // The check follows the wait, so a cancel that arrives while the file is held shows as
        // soon as it is released. It also precedes the switch, so a cancelled load throws whatever
        // its script says.
        if (script.honoursCancel) token.throwIfCancelled();
        switch (script.load) {
            case Script::Load::notContentConflict:
                co_return ConflictLoadResult::notContentConflict();
            case Script::Load::autoResolved:
                co_return ConflictLoadResult::autoResolved();
            case Script::Load::fails:
                throw std::runtime_error("cannot read stage 2 of " + path);
            case Script::Load::loaded:
                break;
        }
        // The path is the only field filled in; the resolve step needs it to find the file's
        // script again.
        LoadedConflictSession session;
        session.filePath = path;
        co_return ConflictLoadResult::loaded(std::move(session));
    }

    // Ignores its token, so a file whose load got past a cancel still resolves completely.
    static QCoro::Task<Outcome> resolve(ScriptedRound* round, LoadedConflictSession session, base::CancellationToken) {
        round->resolvesStarted.push_back(session.filePath);
        co_return round->scripts[session.filePath].outcome.value_or(Outcome::complete());
    }
};

TEST(ConflictBatchResolveFlowTest, FiveFilesRunThreeAtATimeAndStartInListOrder) {
    ScriptedRound r;
    const auto files = conflictedFiles(5);
    // With every load held, a file can end only when the test releases it, which makes each start
    // below the result of one known release.
    for (const auto& file : files) r.hold(file.path());

    auto round = r.flow.resolveRound(files, r.progress);
    drainEvents();
    EXPECT_EQ(r.loadsStarted, (std::vector<std::string>{"file0", "file1", "file2"}));
    EXPECT_EQ(r.state(3), State::pending);
    EXPECT_EQ(r.state(4), State::pending);

    // The second file ending lets the fourth start, not the first again.
    r.release("file1");
    EXPECT_EQ(r.loadsStarted, (std::vector<std::string>{"file0", "file1", "file2", "file3"}));
    EXPECT_EQ(r.state(1), State::resolved);
    EXPECT_EQ(r.state(4), State::pending);

    // file1 and file3 are now done while file0 and file2 still wait, so file4 takes the third
    // place.
    r.release("file3");
    EXPECT_EQ(r.loadsStarted.back(), "file4");
    for (const auto* path : {"file0", "file2", "file4"}) r.release(path);

    EXPECT_EQ(waitForTask(std::move(round)), RoundOutcome::allResolved);
    // Three is both reached and not exceeded in any signal seen during the round.
    EXPECT_EQ(r.mostResolving, 3u);
    EXPECT_EQ(r.resolvingOrder, (std::vector<std::string>{"file0", "file1", "file2", "file3", "file4"}));
    EXPECT_EQ(r.progress.settledCount(), 5);
}

TEST(ConflictBatchResolveFlowTest, CancellingWhileThreeRunCancelsTheRestWithoutStartingThem) {
    ScriptedRound r;
    base::CancellationToken token;
    // resolveRound takes no token of its own, so the cancel below has to reach the loads through
    // the progress object.
    r.progress.setTask(token);
    const auto files = conflictedFiles(5);
    for (const auto& file : files) r.hold(file.path());
    // One running file finishes its work regardless; the others notice.
    r.scripts["file0"].honoursCancel = false;

    auto round = r.flow.resolveRound(files, r.progress);
    drainEvents();
    r.progress.cancel();
    // Cancelling does not wake a held load; each of the three has to be released before it can
    // notice. file0 is freed first and leaves a place open, which file3 must not take.
    for (const auto* path : {"file0", "file1", "file2"}) r.release(path);

    // One resolved file beside four cancelled ones still makes the round cancelled.
    EXPECT_EQ(waitForTask(std::move(round)), RoundOutcome::cancelled);
    EXPECT_EQ(r.loadsStarted, (std::vector<std::string>{"file0", "file1", "file2"}));
    EXPECT_EQ(r.state(0), State::resolved);
    for (std::size_t i = 1; i < 5; ++i) EXPECT_EQ(r.state(i), State::cancelled) << i;
    // The files never started went straight from pending to cancelled.
    EXPECT_EQ(r.resolvingOrder, (std::vector<std::string>{"file0", "file1", "file2"}));
}

TEST(ConflictBatchResolveFlowTest, EachFileEndsInTheStateItsLoadAndResolutionGive) {
    struct Case {
        const char* name;
        Script script;
        State state;
        RoundOutcome outcome;  // of a round of this file beside one that resolves
    };
    // Fields left out of a script keep their defaults, so no file here is held. The last case
    // cancels nothing on the progress: a resolution that reports itself cancelled is enough to
    // make the round cancelled.
    const Case cases[] = {
        {"auto-resolved by the loader", {Script::Load::autoResolved}, State::resolved, RoundOutcome::allResolved},
        {"not a content conflict", {Script::Load::notContentConflict}, State::notContentConflict,
         RoundOutcome::needsAttention},
        {"load fails", {Script::Load::fails}, State::failed, RoundOutcome::needsAttention},
        {"partly resolved", {Script::Load::loaded, Outcome::partial(reviewSummary())}, State::needsReview,
         RoundOutcome::needsAttention},
        {"request fails",
         {Script::Load::loaded, Outcome::failed(std::make_exception_ptr(std::runtime_error("model unavailable")))},
         State::failed, RoundOutcome::needsAttention},
        {"resolution cancelled", {Script::Load::loaded, Outcome::cancelled()}, State::cancelled,
         RoundOutcome::cancelled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedRound r;
        // file0 has no script and resolves, so the round's outcome is decided by file1 alone.
        r.scripts["file1"] = c.script;
        auto round = r.flow.resolveRound(conflictedFiles(2), r.progress);
        EXPECT_EQ(waitForTask(std::move(round)), c.outcome);
        EXPECT_EQ(r.state(0), State::resolved);
        EXPECT_EQ(r.state(1), c.state);
        // A file that loaded is resolved exactly once, even when that resolution is partial, fails
        // or is cancelled. The other loads must not reach the resolve step.
        const bool loadedFully = c.script.load == Script::Load::loaded;
        EXPECT_EQ(std::count(r.resolvesStarted.begin(), r.resolvesStarted.end(), "file1"), loadedFully ? 1 : 0);
    }
}

TEST(ConflictBatchResolveFlowTest, AFailureKeepsItsDescriptionAndAReviewItsSummary) {
    ScriptedRound r;
    r.scripts["file0"] = {Script::Load::fails};
    r.scripts["file1"] = {Script::Load::loaded, Outcome::partial(reviewSummary())};
    auto round = r.flow.resolveRound(conflictedFiles(2), r.progress);
    waitForTask(std::move(round));

    // The text of the exception thrown by the load becomes the file's message.
    EXPECT_EQ(r.progress.files()[0].state.message, QStringLiteral("cannot read stage 2 of file0"));
    EXPECT_EQ(r.progress.summary("file1"), reviewSummary());
    EXPECT_EQ(r.progress.summary("file0"), std::nullopt);
}

TEST(ConflictBatchResolveFlowTest, ARoundReplacesTheFilesOfTheLastAndResolvesAgain) {
    ScriptedRound r;
    r.scripts["file0"] = {Script::Load::notContentConflict};
    waitForTask(r.flow.resolveRound(conflictedFiles(3), r.progress));
    // Leaves a finished phase behind, so the check for a default phase below proves that the next
    // round resets it.
    r.progress.finish(Progress::Finish::needsAttention);

    // An empty round starts nothing and counts as all resolved.
    EXPECT_EQ(waitForTask(r.flow.resolveRound({}, r.progress)), RoundOutcome::allResolved);
    EXPECT_TRUE(r.progress.files().empty());
    EXPECT_EQ(r.progress.phase(), Progress::Phase{});
    // All three loads belong to the first round; the empty one added none.
    EXPECT_EQ(r.loadsStarted.size(), 3u);
}

TEST(ConflictBatchResolveFlowTest, AResolvingFileRecordsWhenItStarted) {
    ScriptedRound r;
    // Moves the clock off its initial value, so a start time taken from anywhere but the current
    // reading would not match.
    r.clock.advance(std::chrono::seconds(5));
    const auto start = r.clock.now();
    r.hold("file0");
    auto round = r.flow.resolveRound(conflictedFiles(2), r.progress);
    drainEvents();
    EXPECT_EQ(r.progress.files()[0].startedAt, start);
    // One file settled, the other half a minute in: (1 + 0.5) / 2.
    EXPECT_DOUBLE_EQ(r.progress.estimatedFraction(start + std::chrono::seconds(30)), 0.75);
    // The round has to end before `r` goes out of scope, because its coroutines point into it.
    r.release("file0");
    waitForTask(std::move(round));
}

}  // namespace

}  // namespace conflict_batch_resolve_flow_tests
