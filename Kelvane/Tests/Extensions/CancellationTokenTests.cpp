#include "Extensions/CancellationError.h"
#include "Extensions/CancellationToken.h"

#include <gtest/gtest.h>

// Named apart so that the unity build can join it with other tests.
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

}  // namespace cancellation_token_tests
