/*
 * Exercises the fake engine through the public calls a test would use: scripting answers,
 * recording calls, publishing events and holding calls in flight. Single-threaded cases script an
 * operation, invoke it directly and check the result or the log. Cases with held calls run the
 * operation on a worker through runBlocking, wait until it is blocked in the fake, then release or
 * drop the hold and collect the outcome with waitForTask. That order matters, because a held call
 * blocks its own thread until somebody else ends the hold.
 */
#include "Support/FakeGitRepository.h"

#include "Core/Utilities/BlockingCall.h"
#include <kelvane/GitCommand/GitError.h>
#include "Support/TaskWait.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <thread>

using kelvane::GitError;
using kelvane::GitEvent;
using Protocol = kelvane::GitRepositoryProtocol;
using nemora::runBlocking;
using nemora::testing::FakeGitRepository;
using nemora::testing::waitForTask;

namespace {

// Reduces a call to the error case it threw, so one comparison covers both outcomes: nullopt means
// it returned normally. An exception that is not a GitError is not caught here and fails the test.
std::optional<GitError::Case> errorOf(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const GitError& error) {
        return error.kind();
    }
    return std::nullopt;
}

kelvane::DiffHunk hunkWithHeader(std::string header) {
    kelvane::DiffHunk hunk;
    hunk.header = std::move(header);
    return hunk;
}

}  // namespace

// With no script, call() falls back to a value-initialized result for reads and to a plain return
// for writes.
TEST(FakeGitRepositoryTest, UnscriptedReadsAreEmptyAndWritesSucceed) {
    FakeGitRepository fake("/work/repo");
    EXPECT_EQ(fake.url(), std::filesystem::path("/work/repo"));
    EXPECT_EQ(fake.getHEAD(), std::nullopt);
    EXPECT_TRUE(fake.getStashes().empty());
    EXPECT_TRUE(fake.getWorkingTreeStatus().files().empty());
    EXPECT_EQ(fake.getRawStagedDiff(), "");
    EXPECT_NO_THROW(fake.stageFile("a.txt"));
    EXPECT_NO_THROW(fake.executeWorkflow(kelvane::GitWorkflow{std::nullopt, {}, GitEvent::AllFilesStaged{}}));
}

TEST(FakeGitRepositoryTest, ScriptedValuesQueuesAnswersAndErrors) {
    FakeGitRepository fake;
    fake.on(&Protocol::getHEAD).returns("abc");
    // Same signature as getHEAD: it must keep a script of its own.
    fake.on(&Protocol::getHEADBranch).returnsOnce("one").returnsOnce("two").returns("rest");
    fake.on(&Protocol::getFileContent).answers([](const std::string& path, const std::string& ref) {
        return ref + ":" + path;
    });
    // A one-off error goes into the queue and leaves the standing answer unset, so the first
    // stageFile below throws and the second falls back to the default success.
    fake.on(&Protocol::stageFile).throwsOnce(GitError::stageFailed("a.txt"));
    fake.on(&Protocol::commit).throws(GitError::nothingToCommit());
    // The return type must be spelled out: a lambda that only throws deduces void, which cannot be
    // stored as a function returning an optional commit. The throw happens inside call(), which
    // captures it and rethrows it to the caller.
    fake.on(&Protocol::getCommit).answers([](const std::string& revision) -> std::optional<kelvane::Commit> {
        throw GitError::logFailed(revision);
    });

    EXPECT_EQ(fake.getHEAD(), "abc");
    EXPECT_EQ(fake.getHEAD(), "abc");
    EXPECT_EQ(fake.getHEADBranch(), "one");
    EXPECT_EQ(fake.getHEADBranch(), "two");
    EXPECT_EQ(fake.getHEADBranch(), "rest");
    EXPECT_EQ(fake.getHEADBranch(), "rest");
    EXPECT_EQ(fake.getFileContent("a.txt", "HEAD"), "HEAD:a.txt");
    EXPECT_EQ(errorOf([&] { fake.stageFile("a.txt"); }), GitError::Case::stageFailed);
    EXPECT_EQ(errorOf([&] { fake.stageFile("a.txt"); }), std::nullopt);
    EXPECT_EQ(errorOf([&] { fake.commit("message"); }), GitError::Case::nothingToCommit);
    EXPECT_EQ(errorOf([&] { fake.commit("message"); }), GitError::Case::nothingToCommit);
    EXPECT_EQ(errorOf([&] { fake.getCommit("HEAD"); }), GitError::Case::logFailed);

    // A later script replaces the standing answer; the one-off error is gone.
    fake.on(&Protocol::getHEAD).returns("def");
    EXPECT_EQ(fake.getHEAD(), "def");
    // A void operation has no returns(), so an empty answer function is how a standing error is
    // turned back into success.
    fake.on(&Protocol::commit).answers([](const std::string&) {});
    EXPECT_EQ(errorOf([&] { fake.commit("message"); }), std::nullopt);
}

TEST(FakeGitRepositoryTest, ScriptedEventIsSentOnlyAfterASuccess) {
    FakeGitRepository fake;
    // The event belongs to the operation's script and not to the queued error, so it is still
    // there for the second call. call() rethrows an error before it reaches the publishing step,
    // which keeps the first call silent.
    fake.on(&Protocol::stageFile).throwsOnce(GitError::stageFailed("a.txt")).sends(GitEvent::FileStaged{"a.txt"});
    auto stream = fake.events();

    EXPECT_THROW(fake.stageFile("a.txt"), GitError);
    EXPECT_EQ(stream.tryNext(), std::nullopt);
    fake.stageFile("a.txt");
    const auto event = stream.tryNext();
    ASSERT_TRUE(event.has_value());
    ASSERT_TRUE(event->is<GitEvent::FileStaged>());
    EXPECT_EQ(event->as<GitEvent::FileStaged>()->path, "a.txt");
}

TEST(FakeGitRepositoryTest, CallLogRendersArgumentsReadably) {
    const kelvane::WorkingTreeFile file("src/b.txt", std::nullopt, kelvane::GitChangeType::modified());
    // The header ends in a space, while the expected log texts below have none before the comma.
    const auto hunk = hunkWithHeader("@@ -1,2 +1,3 @@ ");
    // Each row pairs one call with its exact log text. The two-argument pushTag is logged with a
    // third argument, false, since it ends in the three-argument override.
    const std::vector<std::pair<std::function<void(FakeGitRepository&)>, std::string>> cases = {
        {[](auto& fake) { fake.stageFile("a b.txt"); }, "stageFile(a b.txt)"},
        {[](auto& fake) { fake.push("origin", std::nullopt, true, false); }, "push(origin, none, true, false)"},
        {[&](auto& fake) { fake.stageHunk(hunk, file); }, "stageHunk(@@ -1,2 +1,3 @@, src/b.txt)"},
        {[&](auto& fake) { fake.stageLine(3, std::nullopt, 7, hunk, file); },
         "stageLine(3, none, 7, @@ -1,2 +1,3 @@, src/b.txt)"},
        {[](auto& fake) { fake.stageFiles({"a", "b"}); }, "stageFiles([a, b])"},
        {[](auto& fake) { fake.reset("HEAD~1", kelvane::ResetMode::hard); }, "reset(HEAD~1, hard)"},
        {[](auto& fake) { fake.pushTag("v1", "origin"); }, "pushTag(v1, origin, false)"},
        {[](auto& fake) { fake.addRemote("origin", "https://example.com/r.git", "/tmp/r"); },
         "addRemote(origin, https://example.com/r.git, /tmp/r)"},
        {[](auto& fake) {
             fake.executeWorkflow(kelvane::GitWorkflow{"sync",
                                                       {kelvane::GitCommand{kelvane::GitCommand::Fetch{}},
                                                        kelvane::GitCommand{kelvane::GitCommand::Pull{}}},
                                                       GitEvent::Pulled{"origin"}});
         },
         "executeWorkflow(sync [fetch, pull])"},
        {[](auto& fake) { fake.getHEAD(); }, "getHEAD()"},
    };
    // A new fake per row keeps the log down to the single call under test.
    for (const auto& [invoke, expected] : cases) {
        FakeGitRepository fake;
        invoke(fake);
        EXPECT_THAT(fake.callLog(), testing::ElementsAre(expected));
    }

    FakeGitRepository fake;
    fake.stageFile("a");
    fake.getHEAD();
    fake.stageFile("b");
    EXPECT_EQ(fake.callCount(&Protocol::stageFile), 2u);
    // pushTag is overloaded, so its plain member pointer would be ambiguous here; the constant
    // picks the three-argument form.
    EXPECT_EQ(fake.callCount(FakeGitRepository::pushTagOperation), 0u);
    EXPECT_THAT(fake.calls(&Protocol::stageFile),
                testing::ElementsAre(FakeGitRepository::Call{"stageFile", {"a"}},
                                     FakeGitRepository::Call{"stageFile", {"b"}}));
    fake.clearCalls();
    EXPECT_TRUE(fake.calls().empty());
}

TEST(FakeGitRepositoryTest, LogKeepsEveryCallFromSeveralThreads) {
    constexpr int threadCount = 4;
    constexpr int callsPerThread = 300;
    FakeGitRepository fake;
    fake.on(&Protocol::getHEAD).returns("abc");
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&fake, t] {
            for (int i = 0; i < callsPerThread; ++i) {
                // Thread and iteration make each path unique, such as "2-17", so a lost or garbled
                // entry shows up as fewer than 1200 distinct paths.
                fake.stageFile(std::to_string(t) + "-" + std::to_string(i));
                fake.getHEAD();
            }
        });
    }
    // Waits while the calls still arrive.
    EXPECT_TRUE(fake.waitForCall(&Protocol::getHEAD, threadCount * callsPerThread));
    for (auto& thread : threads) thread.join();

    std::set<std::string> paths;
    for (const auto& call : fake.calls(&Protocol::stageFile)) paths.insert(call.arguments.at(0));
    EXPECT_EQ(paths.size(), std::size_t{threadCount * callsPerThread});
    EXPECT_EQ(fake.callCount(&Protocol::getHEAD), std::size_t{threadCount * callsPerThread});
    EXPECT_EQ(fake.calls().size(), std::size_t{2 * threadCount * callsPerThread});
    // commit is never called, so this has to run into the timeout; a short one replaces the
    // ten-second default.
    EXPECT_FALSE(fake.waitForCall(&Protocol::commit, 1, std::chrono::milliseconds(20)));
}

TEST(FakeGitRepositoryTest, EventsReachEveryStreamInOrder) {
    FakeGitRepository fake;
    auto first = fake.events();
    auto second = fake.events();
    EXPECT_EQ(fake.eventStreamCount(), 2u);

    std::thread sender([&fake] {
        for (const auto& path : {"a", "b", "c"}) fake.sendEvent(GitEvent::FileStaged{path});
    });
    // Joining first means all three events were sent before either stream is read.
    sender.join();
    for (auto* stream : {&first, &second}) {
        std::vector<std::string> paths;
        for (int i = 0; i < 3; ++i) {
            const auto event = stream->next();
            ASSERT_TRUE(event && event->is<GitEvent::FileStaged>());
            paths.push_back(event->as<GitEvent::FileStaged>()->path);
        }
        EXPECT_THAT(paths, testing::ElementsAre("a", "b", "c"));
    }

    first.cancel();
    EXPECT_EQ(fake.eventStreamCount(), 1u);
}

TEST(FakeGitRepositoryTest, HeldCallsReleasedInReverseOrderAnswerInArrivalOrder) {
    // The workers capture the shared pointer by value, which keeps the fake alive for as long as a
    // task may use it.
    auto fake = std::make_shared<FakeGitRepository>();
    fake->on(&Protocol::getHEAD).returnsOnce("older").returnsOnce("newer");
    auto olderHold = fake->hold(&Protocol::getHEAD);
    auto newerHold = fake->hold(&Protocol::getHEAD);

    auto older = runBlocking([fake] { return fake->getHEAD(); });
    // Waiting here fixes the arrival order. Without it the second worker could arrive first and
    // take both "older" and the first hold.
    ASSERT_TRUE(olderHold.waitUntilEntered());
    auto newer = runBlocking([fake] { return fake->getHEAD(); });
    ASSERT_TRUE(newerHold.waitUntilEntered());

    newerHold.release();
    EXPECT_EQ(waitForTask(std::move(newer)), "newer");
    // Gives pending events a chance to run, so that the check below would notice an older task
    // that had wrongly finished.
    nemora::testing::drainEvents();
    EXPECT_FALSE(older.isReady());
    olderHold.release();
    EXPECT_EQ(waitForTask(std::move(older)), "older");
}

TEST(FakeGitRepositoryTest, ReleaseCanReplaceTheAnswer) {
    auto fake = std::make_shared<FakeGitRepository>();
    fake->on(&Protocol::getHEAD).returns("scripted");

    // Released before the call arrives: it passes straight through.
    auto early = fake->hold(&Protocol::getHEAD);
    // The hold stays queued after an early release, and the next getHEAD takes it together with
    // its replacement value. It is then used up, so the hold made below gets the following call.
    early.release("replaced");
    EXPECT_EQ(waitForTask(runBlocking([fake] { return fake->getHEAD(); })), "replaced");

    auto failing = fake->hold(&Protocol::getHEAD);
    auto task = runBlocking([fake] { return fake->getHEAD(); });
    ASSERT_TRUE(failing.waitUntilEntered());
    failing.releaseWithError(GitError::logFailed("boom"));
    EXPECT_EQ(errorOf([&] { waitForTask(std::move(task)); }), GitError::Case::logFailed);

    // A plain release keeps the scripted answer.
    fake->on(&Protocol::stageFile).throws(GitError::stageFailed("a"));
    auto succeeding = fake->hold(&Protocol::stageFile);
    // The release has to come first, because stageFile runs on this same thread and would
    // otherwise wait for a release that could not happen.
    succeeding.release();
    EXPECT_THROW(fake->stageFile("a"), GitError);
}

TEST(FakeGitRepositoryTest, DroppingTheHoldOrTheFakeEndsTheHeldCall) {
    {
        auto fake = std::make_shared<FakeGitRepository>();
        // The optional lets the test destroy the handle at a chosen moment.
        std::optional<FakeGitRepository::HeldCall<void>> hold(fake->hold(&Protocol::stageFile));
        auto task = runBlocking([fake] { fake->stageFile("a"); });
        ASSERT_TRUE(hold->waitUntilEntered());
        hold.reset();
        EXPECT_THROW(waitForTask(std::move(task)), ::base::CancellationError);

        // A hold dropped before its call arrives holds nothing: the next hold takes that call.
        std::optional<FakeGitRepository::HeldCall<void>> dropped(fake->hold(&Protocol::stageFile));
        auto kept = fake->hold(&Protocol::stageFile);
        // The dropped hold is still first in the queue, but call() discards abandoned holds until
        // it finds a live one, here the second.
        dropped.reset();
        auto next = runBlocking([fake] { fake->stageFile("b"); });
        ASSERT_TRUE(kept.waitUntilEntered());
        kept.release();
        EXPECT_NO_THROW(waitForTask(std::move(next)));
    }

    auto fake = std::make_unique<FakeGitRepository>();
    auto hold = fake->hold(&Protocol::getWorkingTreeStatus);
    // The task gets a raw pointer because a shared one would keep the fake alive and its
    // destructor would not run on reset.
    auto task = runBlocking([raw = fake.get()] { return raw->getWorkingTreeStatus(); });
    ASSERT_TRUE(hold.waitUntilEntered());
    // The destructor cancels the held call and waits until it has left the fake, so the worker
    // does not touch a destroyed object. The handle outlives the fake without harm, as it shares
    // ownership of the hold's state.
    fake.reset();
    EXPECT_THROW(waitForTask(std::move(task)), ::base::CancellationError);
}
