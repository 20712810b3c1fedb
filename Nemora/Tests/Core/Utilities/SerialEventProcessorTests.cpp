/*
 * Checks SerialEventProcessor, a queue that feeds sent items one after another to a coroutine
 * handler. send() only queues the item; a drain running on the event loop then awaits the handler
 * for each one and ends when the queue is empty. cancel() and destruction drop the waiting items
 * and cancel the token of the item in progress, without waiting for it to finish. Harness records
 * what the handler did and holds chosen items at a gate, so that the tests can act while an item
 * is in progress.
 */
#include "Core/Utilities/SerialEventProcessor.h"

#include "Support/ManualEvent.h"
#include "Support/TaskWait.h"

#include <gtest/gtest.h>

#include <map>

namespace serial_event_processor_tests {

using namespace nemora;
using nemora::testing::drainEvents;
using nemora::testing::ManualEvent;
using nemora::testing::processEventsUntil;

namespace {

// Items are names; a name with a gate waits for it, so the test controls when
// the item in progress finishes.
struct Harness {
    QStringList started;
    QStringList finished;
    // A map keeps its elements in place when others are added, so a handler suspended on a gate is
    // not left with a dangling reference.
    std::map<QString, ManualEvent> gates;
    std::map<QString, bool> sawCancellation;
    int active = 0;
    int maxActive = 0;

    SerialEventProcessor<QString>::Process handler() {
        return [this](QString item, base::CancellationToken token) -> QCoro::Task<void> {
            started << item;
            // active goes up on entry and down just before the end, so a maximum above 1 would
            // reveal overlapping items.
            maxActive = std::max(maxActive, ++active);
            // find is used because operator[] would create a gate for every name, and nobody would
            // open it.
            if (auto gate = gates.find(item); gate != gates.end()) co_await gate->second.wait();
            co_await yieldToEventLoop();
            // Read after the waits, so a cancel that came while the item was suspended is seen.
            sawCancellation[item] = token.isCancelled();
            --active;
            finished << item;
        };
    }
};

}  // namespace

TEST(SerialEventProcessorTest, HandlesItemsOneAtATimeInArrivalOrder) {
    Harness harness;
    // Access by key creates the gate; it has to exist before the item starts, or the item runs
    // straight through.
    harness.gates["2"];
    SerialEventProcessor<QString> processor(harness.handler());

    processor.send("1");
    processor.send("2");
    processor.send("3");
    EXPECT_TRUE(harness.started.isEmpty());  // send never processes inline

    ASSERT_TRUE(processEventsUntil([&] { return harness.started.size() == 2; }));
    processor.send("4");  // while "2" is in progress
    // Gives "3" and "4" the chance to start too early while "2" is held.
    drainEvents();
    EXPECT_EQ(harness.started, (QStringList{"1", "2"}));

    harness.gates["2"].set();
    ASSERT_TRUE(processEventsUntil([&] { return harness.finished.size() == 4; }));
    EXPECT_EQ(harness.finished, (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(harness.maxActive, 1);
    EXPECT_FALSE(processor.isDraining());

    // After running empty, the next send starts a new drain.
    processor.send("5");
    ASSERT_TRUE(processEventsUntil([&] { return harness.finished.size() == 5; }));
}

TEST(SerialEventProcessorTest, CancelDropsPendingItemsAndTellsTheItemInProgress) {
    Harness harness;
    harness.gates["1"];
    harness.gates["new"];
    SerialEventProcessor<QString> processor(harness.handler());
    processor.send("1");
    processor.send("2");
    ASSERT_TRUE(processEventsUntil([&] { return harness.started.size() == 1; }));

    processor.cancel();
    // Draining counts as over at once, although "1" is still suspended at its gate.
    EXPECT_FALSE(processor.isDraining());

    // A send after cancel starts a fresh drain beside the one still in "1".
    processor.send("new");
    // "1" and "new" are now both in progress: one at a time holds within a drain, not across a
    // cancel.
    ASSERT_TRUE(processEventsUntil([&] { return harness.started.size() == 2; }));
    harness.gates["1"].set();
    ASSERT_TRUE(processEventsUntil([&] { return harness.finished.size() == 1; }));
    EXPECT_TRUE(harness.sawCancellation["1"]);
    // The old drain ending must not mark the new one as finished.
    EXPECT_TRUE(processor.isDraining());

    processor.send("after");  // joins the running drain
    harness.gates["new"].set();
    ASSERT_TRUE(processEventsUntil([&] { return harness.finished.size() == 3; }));
    EXPECT_EQ(harness.finished, (QStringList{"1", "new", "after"}));
    // The new drain has a token of its own, which the earlier cancel does not touch.
    EXPECT_FALSE(harness.sawCancellation["new"]);
    EXPECT_EQ(harness.started.count("2"), 0);
}

TEST(SerialEventProcessorTest, CancelWithNothingInProgressLetsALaterSendStartAfresh) {
    Harness harness;
    SerialEventProcessor<QString> processor(harness.handler());
    processor.send("dropped");
    // The cancel comes before the event loop has run, so the drain has not yet taken the item.
    processor.cancel();
    drainEvents();
    EXPECT_TRUE(harness.started.isEmpty());

    processor.send("kept");
    ASSERT_TRUE(processEventsUntil([&] { return harness.finished.size() == 1; }));
    EXPECT_EQ(harness.finished, QStringList{"kept"});
}

TEST(SerialEventProcessorTest, DestroyingTheProcessorStopsItsDrain) {
    Harness harness;
    {
        SerialEventProcessor<QString> processor(harness.handler());
        processor.send("never");
    }
    // The processor was destroyed before its first turn, so the scheduled drain must end without
    // calling the handler.
    drainEvents();
    EXPECT_TRUE(harness.started.isEmpty());

    // Once draining has begun, the item in progress sees the cancellation and
    // nothing after it starts.
    harness.gates["first"];
    {
        SerialEventProcessor<QString> processor(harness.handler());
        processor.send("first");
        processor.send("second");
        ASSERT_TRUE(processEventsUntil([&] { return harness.started.size() == 1; }));
    }
    // The gate opens only after the processor is gone, so "first" finishes without it and "second"
    // must not follow.
    harness.gates["first"].set();
    ASSERT_TRUE(processEventsUntil([&] { return harness.finished.size() == 1; }));
    drainEvents();
    EXPECT_EQ(harness.finished, QStringList{"first"});
    EXPECT_TRUE(harness.sawCancellation["first"]);
}

TEST(SerialEventProcessorTest, AThrowingHandlerDoesNotStallTheQueue) {
    QStringList handled;
    // This handler takes only the item; the token parameter is optional.
    SerialEventProcessor<int> processor([&handled](int item) -> QCoro::Task<void> {
        co_await yieldToEventLoop();
        if (item == 1) throw std::runtime_error("handler bug");
        handled << QString::number(item);
    });
    processor.send(1);
    processor.send(2);
    // Item 1 throws before it is recorded, so a single entry, "2", shows that the drain went on
    // after the failure.
    ASSERT_TRUE(processEventsUntil([&] { return handled.size() == 1; }));
    EXPECT_EQ(handled, QStringList{"2"});
}

}  // namespace serial_event_processor_tests
