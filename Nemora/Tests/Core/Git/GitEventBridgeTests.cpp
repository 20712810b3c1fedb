/*
 * Checks how events sent into an asynchronous stream come out as Qt signals on the GUI thread, and
 * how that delivery ends. Each event carries a number as the path of a staged file, which is read
 * back on arrival, so a lost or reordered event shows up as a wrong integer. The tests build a
 * bridge on a stream, connect a receiver, send events and then run the event loop until the
 * expected state is reached. Delivery ends by stopping the bridge, by destroying it or by the
 * stream finishing, and afterwards the loop is drained once more to catch late signals.
 */
#include "Core/Git/GitEventBridge.h"

#include <kelvane/GitRepository/GitEventPublisher.h>
#include "Support/TaskWait.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace git_event_bridge_tests {

using namespace nemora;
using nemora::testing::drainEvents;
using nemora::testing::processEventsUntil;

namespace {

kelvane::GitEvent staged(int number) {
    return kelvane::GitEvent{kelvane::GitEvent::FileStaged{std::to_string(number)}};
}

// Gives -1 for any other kind of event, a number that is not sent here, so a foreign event cannot
// pass for an expected one.
int numberOf(const kelvane::GitEvent& event) {
    const auto* fileStaged = std::get_if<kelvane::GitEvent::FileStaged>(&event.value());
    return fileStaged ? std::stoi(fileStaged->path) : -1;
}

}  // namespace

TEST(GitEventBridgeTest, ABurstFromAWorkerArrivesOnTheGuiThreadInOrder) {
    auto publisher = kelvane::GitEventPublisher::create();
    GitEventBridge bridge(publisher->subscribe());
    QThread* const gui = QThread::currentThread();
    std::vector<int> received;
    bool allOnGui = true;
    // Connected without a context object, so the slot runs on whichever thread emits. The check
    // below therefore tests the bridge's own hand-over between threads, not a queued connection of
    // Qt.
    QObject::connect(&bridge, &GitEventBridge::eventReceived, [&](const kelvane::GitEvent& event) {
        allOnGui = allOnGui && QThread::currentThread() == gui;
        received.push_back(numberOf(event));
    });

    constexpr int count = 5000;
    std::thread worker([publisher] {
        for (int i = 0; i < count; ++i) publisher->send(staged(i));
    });
    ASSERT_TRUE(processEventsUntil([&] { return received.size() == count; }));
    worker.join();

    EXPECT_TRUE(allOnGui);
    // ASSERT ends the test at the first number out of place instead of reporting thousands.
    for (int i = 0; i < count; ++i) ASSERT_EQ(received[static_cast<std::size_t>(i)], i);
    EXPECT_TRUE(bridge.isRunning());
}

TEST(GitEventBridgeTest, StopDuringABurstReturnsAtOnceAndDeliversNothingAfter) {
    auto publisher = kelvane::GitEventPublisher::create();
    auto bridge = std::make_unique<GitEventBridge>(publisher->subscribe());
    int received = 0;
    QObject::connect(bridge.get(), &GitEventBridge::eventReceived, [&] { ++received; });

    // Atomic because this thread clears it while the worker reads it.
    std::atomic<bool> sending = true;
    std::thread worker([publisher, &sending] {
        for (int i = 0; sending; ++i) publisher->send(staged(i));
    });
    // More than 100 deliveries show that the burst is under way, so the stop below falls in the
    // middle of it.
    ASSERT_TRUE(processEventsUntil([&] { return received > 100; }));

    QElapsedTimer elapsed;
    elapsed.start();
    bridge->stop();
    EXPECT_LT(elapsed.elapsed(), 2000);
    // Any later increase would be an event delivered after stop() had returned.
    const int atStop = received;
    drainEvents(20);
    EXPECT_EQ(received, atStop);
    EXPECT_FALSE(bridge->isRunning());

    // Destroying a bridge while events are still being sent is just as quiet.
    auto second = std::make_unique<GitEventBridge>(publisher->subscribe());
    QObject::connect(second.get(), &GitEventBridge::eventReceived, [&] { ++received; });
    // The event loop has not run since the connection, so no event of this second bridge may reach
    // the shared counter.
    second.reset();
    drainEvents(20);
    EXPECT_EQ(received, atStop);

    sending = false;
    worker.join();
    // The streams of stopped bridges are unregistered.
    EXPECT_EQ(publisher->registrationCount(), 0u);
}

TEST(GitEventBridgeTest, AStreamThatEndsDeliversItsEventsThenFinishedOnce) {
    auto [stream, continuation] = kelvane::AsyncStream<kelvane::GitEvent>::makeStream();
    GitEventBridge bridge(std::move(stream));
    std::vector<int> received;
    int finished = 0;
    QObject::connect(&bridge, &GitEventBridge::eventReceived,
                     [&](const kelvane::GitEvent& event) { received.push_back(numberOf(event)); });
    QObject::connect(&bridge, &GitEventBridge::finished, [&] {
        // Checked inside the slot, because a comparison after the loop could not tell whether
        // finished came before the last event.
        EXPECT_EQ(received.size(), 3u);
        ++finished;
    });
    continuation.yield(staged(1));
    continuation.yield(staged(2));
    continuation.yield(staged(3));
    // Ending with an error must still let the three waiting events through and lead to the same
    // finished signal.
    continuation.finish(std::make_exception_ptr(std::runtime_error("repository closed")));

    ASSERT_TRUE(processEventsUntil([&] { return finished > 0; }));
    // Runs the loop again, so that a second finished signal would be counted.
    drainEvents();
    EXPECT_EQ(received, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(bridge.isRunning());
    bridge.stop();  // stopping an ended bridge is harmless
}

TEST(GitEventBridgeTest, AReceiverMayStopTheBridgeFromItsSlot) {
    auto publisher = kelvane::GitEventPublisher::create();
    GitEventBridge bridge(publisher->subscribe());
    int received = 0;
    QObject::connect(&bridge, &GitEventBridge::eventReceived, [&] {
        ++received;
        // Stops the bridge while it is still emitting, so stop() must not wait for the slot that
        // called it. The other nine events are dropped, which leaves the count at 1.
        bridge.stop();
    });
    for (int i = 0; i < 10; ++i) publisher->send(staged(i));
    ASSERT_TRUE(processEventsUntil([&] { return received > 0; }));
    drainEvents(20);
    EXPECT_EQ(received, 1);
}

}  // namespace git_event_bridge_tests
