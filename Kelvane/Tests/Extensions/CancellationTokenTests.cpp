#include <kelvane/Extensions/CancellationError.h>
#include <kelvane/Extensions/CancellationToken.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace cancellation_token_tests {

using kelvane::CancellationError;
using kelvane::CancellationToken;

TEST(CancellationTokenTest, CallbacksRunOnceAndCopiesShareState) {
    CancellationToken token;
    CancellationToken copy = token;
    int calls = 0;
    auto removed = token.onCancel([&] { calls += 100; });
    token.onCancel([&] { ++calls; });
    token.removeCallback(removed);
    EXPECT_NO_THROW(copy.throwIfCancelled());
    copy.cancel();
    token.cancel();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(token.isCancelled());
    EXPECT_THROW(token.throwIfCancelled(), CancellationError);
    // Registering after cancellation runs the callback at once.
    token.onCancel([&] { ++calls; });
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(CancellationToken::none().isCancelled());
}

// Every run without a token of its own shares this one: cancelling it, or a
// copy of it, must not make all later runs throw.
TEST(CancellationTokenTest, TheSharedUncancellableTokenStaysUncancelled) {
    CancellationToken copy = CancellationToken::none();
    int calls = 0;
    copy.onCancel([&] { ++calls; });
    CancellationToken::none().cancel();
    copy.cancel();
    EXPECT_FALSE(CancellationToken::none().isCancelled());
    EXPECT_NO_THROW(CancellationToken::none().throwIfCancelled());
    EXPECT_EQ(calls, 0);
}

// Callbacks run outside the token's lock, so one may remove itself or cancel
// another token; a removal from another thread returns only once the running
// callback has ended, so the remover may free what the callback touches.
TEST(CancellationTokenTest, ARemovalWaitsForItsRunningCallbackButACallbackMayRemoveItself) {
    CancellationToken token;
    CancellationToken other;
    CancellationToken::CallbackId self = 0;
    self = token.onCancel([&] {
        token.removeCallback(self);
        other.cancel();
    });
    token.cancel();
    EXPECT_TRUE(other.isCancelled());

    CancellationToken slow;
    std::atomic<bool> started{false};
    std::atomic<bool> removing{false};
    std::atomic<bool> finished{false};
    const auto id = slow.onCancel([&] {
        started = true;
        while (!removing) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        finished = true;
    });
    std::thread canceller([&] { slow.cancel(); });
    while (!started) std::this_thread::yield();
    removing = true;
    slow.removeCallback(id);
    EXPECT_TRUE(finished);
    canceller.join();
}

}  // namespace cancellation_token_tests
