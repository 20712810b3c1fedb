#include <base/CancellationError.h>
#include <base/CancellationRegistration.h>
#include <base/CancellationToken.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace cancellation_token_tests {

using base::CancellationError;
using base::CancellationRegistration;
using base::CancellationToken;

TEST(CancellationTokenTest, CallbacksRunOnceAndCopiesShareState) {
    CancellationToken token;
    CancellationToken copy = token;
    int calls = 0;
    auto removed = token.onCancel([&] { calls += 100; });
    token.onCancel([&] { ++calls; });
    token.removeCallback(removed);
    { CancellationRegistration scoped(token, [&] { calls += 1000; }); }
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

    // A removal waits for the callback running meanwhile: the callback
    // never sees the removal return, however long it runs (here until its
    // own bound, since nothing else ends it).
    CancellationToken slow;
    std::atomic<bool> started{false};
    std::atomic<bool> removing{false};
    std::atomic<bool> removed{false};
    std::atomic<bool> sawRemoved{false};
    std::atomic<bool> finished{false};
    const auto id = slow.onCancel([&] {
        started = true;
        while (!removing) std::this_thread::yield();
        const auto bound = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (!removed && std::chrono::steady_clock::now() < bound) std::this_thread::yield();
        sawRemoved = removed.load();
        finished = true;
    });
    std::thread canceller([&] { slow.cancel(); });
    while (!started) std::this_thread::yield();
    removing = true;
    slow.removeCallback(id);
    removed = true;
    EXPECT_TRUE(finished);
    EXPECT_FALSE(sawRemoved) << "the removal returned while its callback ran";
    canceller.join();
}

TEST(CancellationTokenTest, NoCallbackRunsAfterItsRegistrationEnds) {
    // The registration's owner may free what the callback touches right after
    // removal, even while another thread cancels.
    for (int round = 0; round < 200; ++round) {
        CancellationToken token;
        std::thread canceller([&] { token.cancel(); });
        {
            auto alive = std::make_unique<std::atomic<int>>(0);
            CancellationRegistration registration(token, [raw = alive.get()] { raw->fetch_add(1); });
            (void)registration;
        }
        canceller.join();
    }
    SUCCEED();
}

}  // namespace cancellation_token_tests
