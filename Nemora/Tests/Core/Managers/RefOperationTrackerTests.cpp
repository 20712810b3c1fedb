/*
 * Checks which ref operations may run side by side and how an entry goes from running to done to
 * gone. Bodies suspended on a ManualEvent keep an operation in flight while a test inspects the
 * tracker. Opening the gate lets the body end, and waitForTask then hands back the result of
 * perform() or rethrows its exception. A gate must therefore be set before its task is waited for.
 */
#include "Core/Managers/RefOperationTracker.h"

#include "Support/ManualEvent.h"
#include "Support/TaskWait.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ref_operation_tracker_tests {

using namespace nemora;
using nemora::testing::ManualEvent;
using nemora::testing::waitForTask;
using Kind = RefOperation::Kind;
using Phase = RefOperation::Phase;

namespace {

// A remote kind combines an action with a ref kind, so pushing tag v1 and deleting tag v1 count as
// different kinds and may overlap.
const Kind deleteRemoteBranch = Kind::remote(RemoteRefAction::delete_, RemoteRefKind::branch);
const Kind deleteRemoteTag = Kind::remote(RemoteRefAction::delete_, RemoteRefKind::tag);
const Kind pushTag = Kind::remote(RemoteRefAction::push, RemoteRefKind::tag);

// A body that stays in "git" until the gate opens.
RefOperationTracker::Operation waitingOn(ManualEvent& gate) {
    // The closure holds a reference, so the gate must outlive the task; the tests declare the gate
    // first.
    return [&gate]() -> QCoro::Task<void> { co_await gate.wait(); };
}

}  // namespace

TEST(RefOperationTrackerTest, RefusesDuplicatesOfARunningOperation) {
    struct Case {
        const char* what;
        Kind runningKind;
        std::optional<std::string> runningName;
        Kind requestedKind;
        std::optional<std::string> requestedName;
        // The expected result of the second perform(); a refusal is a false result, not an
        // exception.
        bool accepted;
    };
    // Push and pull exclude a second operation of their kind whatever the names. The other kinds
    // here clash only on an equal name: no name equals no name but differs from "v1", and é as one
    // code point equals e followed by a combining accent.
    const Case cases[] = {
        {"a push of another branch", Kind::push(), "main", Kind::push(), "feature", false},
        {"a push without a branch while a push runs", Kind::push(), "main", Kind::push(), std::nullopt, false},
        {"any push while one without a branch runs", Kind::push(), std::nullopt, Kind::push(), "main", false},
        {"a pull of another branch", Kind::pull(), "main", Kind::pull(), "feature", false},
        {"a pull during a push", Kind::push(), "main", Kind::pull(), "main", true},
        {"the remote branch of a local branch being deleted", Kind::deleteLocal(), "x", deleteRemoteBranch, "x", true},
        {"a local tag named like a local branch being deleted", Kind::deleteLocal(), "x", Kind::deleteLocal(), "x", false},
        {"a remote deletion of another branch", deleteRemoteBranch, "a", deleteRemoteBranch, "b", true},
        {"the same remote deletion again", deleteRemoteBranch, "a", deleteRemoteBranch, "a", false},
        {"deleting on the remote a tag being pushed", pushTag, "v1", deleteRemoteTag, "v1", true},
        {"no name twice", deleteRemoteTag, std::nullopt, deleteRemoteTag, std::nullopt, false},
        {"a name where none runs", deleteRemoteTag, std::nullopt, deleteRemoteTag, "v1", true},
        {"a name in another Unicode form", Kind::deleteLocal(), "caf\u00e9", Kind::deleteLocal(), "cafe\u0301", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RefOperationTracker tracker;
        ManualEvent gate;
        auto first = tracker.perform(c.runningKind, c.runningName, waitingOn(gate));

        bool bodyRan = false;
        // Stays 0 when the request is refused, because the body that would set it never runs.
        std::size_t listedWhileRunning = 0;
        auto second = tracker.perform(c.requestedKind, c.requestedName, [&]() -> QCoro::Task<void> {
            bodyRan = true;
            listedWhileRunning = tracker.operations().size();
            co_return;
        });
        EXPECT_EQ(waitForTask(std::move(second)), c.accepted);
        EXPECT_EQ(bodyRan, c.accepted);
        // Two entries are the held operation plus the new one, which is listed before its own body
        // starts.
        EXPECT_EQ(listedWhileRunning, c.accepted ? 2u : 0u);
        ASSERT_EQ(tracker.operations().size(), 1u);
        // An accepted second operation has removed its entry by now, and a refused one must not
        // have disturbed the first.
        EXPECT_EQ(tracker.operations().front().refName, c.runningName);

        gate.set();
        EXPECT_TRUE(waitForTask(std::move(first)));
        EXPECT_TRUE(tracker.operations().empty());
    }
}

TEST(RefOperationTrackerTest, EntryIsRunningDuringTheBodyDoneDuringTheReloadAndGoneAfter) {
    RefOperationTracker tracker;
    ManualEvent bodyGate;
    ManualEvent reloadGate;
    // The fourth argument is the reload, which starts once the body has succeeded.
    auto push = tracker.perform(Kind::push(), "main", waitingOn(bodyGate), waitingOn(reloadGate));

    const RefOperation running{Kind::push(), "main", Phase::running};
    EXPECT_EQ(tracker.operations(), std::vector<RefOperation>{running});
    EXPECT_TRUE(tracker.isRunning(Kind::push()));
    EXPECT_FALSE(tracker.isRunning(Kind::pull()));

    bodyGate.set();
    // Calling front() is valid here because the closed reload gate keeps the entry listed.
    nemora::testing::processEventsUntil([&] { return tracker.operations().front().phase == Phase::done; });
    EXPECT_EQ(tracker.operations(), (std::vector<RefOperation>{{Kind::push(), "main", Phase::done}}));
    // The done phase still counts as running, so the kind stays occupied until the reload ends.
    EXPECT_TRUE(tracker.isRunning(Kind::push()));

    reloadGate.set();
    EXPECT_TRUE(waitForTask(std::move(push)));
    EXPECT_TRUE(tracker.operations().empty());
    EXPECT_FALSE(tracker.isRunning(Kind::push()));
}

TEST(RefOperationTrackerTest, AFailureIsRethrownAndTheEntryRemoved) {
    for (const bool bodyFails : {true, false}) {
        SCOPED_TRACE(bodyFails ? "the body fails" : "the reload fails");
        RefOperationTracker tracker;
        bool reloaded = false;
        auto body = [bodyFails]() -> QCoro::Task<void> {
            if (bodyFails) throw std::runtime_error("body");
            co_return;
        };
        auto reload = [&reloaded]() -> QCoro::Task<void> {
            reloaded = true;
            throw std::runtime_error("reload");
            // Never reached, but a co_return is what makes this lambda a coroutine, so that the
            // throw travels through the task.
            co_return;
        };
        auto pull = tracker.perform(Kind::pull(), std::nullopt, body, reload);
        try {
            waitForTask(std::move(pull));
            ADD_FAILURE() << "no failure reached the caller";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), bodyFails ? "body" : "reload");
        }
        // A failing body skips the reload; a failing reload has necessarily been entered.
        EXPECT_EQ(reloaded, !bodyFails);
        EXPECT_TRUE(tracker.operations().empty());
    }
}

}  // namespace ref_operation_tracker_tests
