/*
 * Checks how cancellation callbacks behave when a token is copied, cancelled twice or loses a
 * registration. One test counts calls on a single thread, the other races a cancel against the end
 * of a registration.
 */
#include <wirehaul/Extensions/CancellationError.h>
#include <wirehaul/Extensions/CancellationToken.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace cancellation_token_tests {

using wirehaul::CancellationError;
using wirehaul::CancellationRegistration;
using wirehaul::CancellationToken;

TEST(WirehaulCancellationTokenTest, CallbacksRunOnceAndCopiesShareState) {
    CancellationToken token;
    CancellationToken copy = token;
    int calls = 0;
    auto removed = token.onCancel([&] { calls += 100; });
    token.onCancel([&] { ++calls; });
    // Each callback adds a different amount (100, 1 or 1000), so a wrong total tells which one
    // ran.
    token.removeCallback(removed);
    { CancellationRegistration scoped(token, [&] { calls += 1000; }); }
    EXPECT_NO_THROW(copy.throwIfCancelled());
    copy.cancel();
    token.cancel();
    EXPECT_EQ(calls, 1);
    EXPECT_THROW(token.throwIfCancelled(), CancellationError);
    // A callback added after the cancel runs at once, taking the total from 1 to 2.
    token.onCancel([&] { ++calls; });
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(CancellationToken::none().isCancelled());
}

TEST(WirehaulCancellationTokenTest, NoCallbackRunsAfterItsRegistrationEnds) {
    // The registration's owner may free what the callback touches right after
    // removal, even while another thread cancels.
    for (int round = 0; round < 200; ++round) {
        CancellationToken token;
        std::thread canceller([&] { token.cancel(); });
        {
            auto alive = std::make_unique<std::atomic<int>>(0);
            // Declared after alive and so destroyed before it; the raw pointer must not be used
            // once that destructor returns.
            CancellationRegistration registration(token, [raw = alive.get()] { raw->fetch_add(1); });
            (void)registration;
        }
        canceller.join();
    }
    SUCCEED();
}

}  // namespace cancellation_token_tests
