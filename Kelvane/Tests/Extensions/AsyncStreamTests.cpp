/*
 * Drives a stream of ints through its two ends: a continuation that yields and finishes, and a
 * stream that is read with next. Values pass through a buffer in the order yielded, and the end
 * then shows as an empty optional, preceded by a single throw if the stream was finished with an
 * error. The tests reach that end by finishing, by cancelling and by dropping either side, on one
 * thread and across two.
 */
#include <kelvane/Extensions/AsyncStream.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace async_stream_tests {

using kelvane::AsyncStream;

namespace {

using Termination = AsyncStream<int>::Termination;

std::vector<int> drain(AsyncStream<int>& stream) {
    // Returns only once the stream has ended, so some producer must finish or go away, or this
    // blocks for good. An error given to finish would leave through here as an exception, losing
    // the values collected.
    std::vector<int> values;
    while (auto value = stream.next()) values.push_back(*value);
    return values;
}

}  // namespace

TEST(AsyncStreamTest, DeliversBufferedValuesInOrderThenEnds) {
    auto [stream, continuation] = AsyncStream<int>::makeStream();
    std::optional<Termination> termination;
    continuation.onTermination([&](Termination how) { termination = how; });
    EXPECT_TRUE(continuation.yield(1));
    EXPECT_TRUE(continuation.yieldAll({2, 3}));
    EXPECT_FALSE(stream.isFinished());
    continuation.finish();
    // Checked with no wait in between, so the callback must have run by the time finish returns.
    EXPECT_EQ(termination, Termination::finished);
    // Nothing gets in after the end, and a second finish changes nothing.
    EXPECT_FALSE(continuation.yield(4));
    // Had this error been kept, the fourth next inside drain would throw it.
    continuation.finish(std::make_exception_ptr(std::runtime_error("late")));
    EXPECT_EQ(drain(stream), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(stream.isFinished());
    EXPECT_EQ(stream.next(), std::nullopt);
}

TEST(AsyncStreamTest, AnErrorComesOnceAfterTheBufferedValues) {
    auto [stream, continuation] = AsyncStream<int>::makeStream();
    continuation.yield(1);
    continuation.finish(std::make_exception_ptr(std::runtime_error("broken")));
    EXPECT_EQ(stream.next(), 1);
    // The value is out but the error is still owed, so the stream doesn't count as finished yet.
    EXPECT_FALSE(stream.isFinished());
    EXPECT_THROW(stream.next(), std::runtime_error);
    EXPECT_EQ(stream.next(), std::nullopt);
    EXPECT_TRUE(stream.isFinished());
}

TEST(AsyncStreamTest, CarriesEveryValueAcrossThreads) {
    auto [stream, continuation] = AsyncStream<int>::makeStream();
    // The thread gets its own copy while the outer one lives to the end of the test, so it takes
    // the explicit finish to end the drain.
    std::thread producer([continuation = continuation] {
        for (int i = 0; i < 20000; ++i) continuation.yield(i);
        continuation.finish();
    });
    // Drained before the join, so that reading can overlap with the yielding.
    std::vector<int> values = drain(stream);
    producer.join();
    ASSERT_EQ(values.size(), 20000u);
    for (int i = 0; i < 20000; ++i) ASSERT_EQ(values[static_cast<std::size_t>(i)], i);
}

TEST(AsyncStreamTest, CancellingWakesAWaitingConsumerAndTellsTheProducer) {
    auto [stream, continuation] = AsyncStream<int>::makeStream();
    std::optional<Termination> termination;
    continuation.onTermination([&](Termination how) { termination = how; });
    // Starts with a value, so that an empty result proves next returned and wrote it.
    std::optional<int> received = 99;
    std::thread consumer([&] { received = stream.next(); });
    // The consumer may or may not be waiting yet; either way it must return.
    stream.cancel();
    consumer.join();
    EXPECT_EQ(received, std::nullopt);
    EXPECT_TRUE(continuation.isCancelled());
    EXPECT_FALSE(continuation.yield(1));
    EXPECT_EQ(termination, Termination::cancelled);
    // Registering after the end reports at once how it ended.
    std::optional<Termination> late;
    continuation.onTermination([&](Termination how) { late = how; });
    EXPECT_EQ(late, Termination::cancelled);
}

TEST(AsyncStreamTest, DroppingEitherSideEndsTheStream) {
    {
        auto made = AsyncStream<int>::makeStream();
        auto continuation = std::move(made.second);
        { AsyncStream<int> dropped = std::move(made.first); }
        EXPECT_TRUE(continuation.isCancelled());
    }
    {
        auto made = AsyncStream<int>::makeStream();
        AsyncStream<int> stream = std::move(made.first);
        // Moved rather than copied, so the thread's closure holds the last producer and destroys
        // it without a finish.
        std::thread producer([continuation = std::move(made.second)] { continuation.yield(7); });
        producer.join();
        // The last producer copy is gone without finishing: the stream still ends.
        EXPECT_EQ(drain(stream), (std::vector<int>{7}));
    }
}

}  // namespace async_stream_tests
