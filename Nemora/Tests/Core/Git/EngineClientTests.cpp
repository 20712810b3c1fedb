#include "Core/Git/EngineClient.h"

#include <kelvane/GitCommand/GitError.h>
#include "Support/FakeGitRepository.h"
#include "Support/TaskWait.h"

#include <QThread>

#include <gtest/gtest.h>

namespace engine_client_tests {

using namespace nemora;
using kelvane::GitRepositoryProtocol;
using nemora::testing::FakeGitRepository;
using nemora::testing::waitForTask;

TEST(EngineClientTest, CallsTheOperationOffTheGuiThreadWithCopiedArguments) {
    auto fake = std::make_shared<FakeGitRepository>();
    QThread* const gui = QThread::currentThread();
    bool ranOnGui = true;
    fake->on(&GitRepositoryProtocol::getFileContent).answers([&](const std::string& path, const std::string& ref) {
        ranOnGui = QThread::currentThread() == gui;
        return path + "@" + ref;
    });
    EngineClient engine(fake, nullptr);

    // Temporaries of other types are converted and copied before the call
    // starts, so nothing at the call site has to outlive the await.
    auto content = engine.call(&GitRepositoryProtocol::getFileContent, "a.txt", std::string("HEAD"));
    EXPECT_EQ(waitForTask(std::move(content)), "a.txt@HEAD");
    EXPECT_FALSE(ranOnGui);

    auto staging = engine.call(&GitRepositoryProtocol::stageFiles, std::vector<std::string>{"x", "y"});
    waitForTask(std::move(staging));
    EXPECT_EQ(fake->callCount(&GitRepositoryProtocol::stageFiles), 1u);
}

TEST(EngineClientTest, RethrowsTheEnginesOwnError) {
    auto fake = std::make_shared<FakeGitRepository>();
    fake->on(&GitRepositoryProtocol::commit).throws(kelvane::GitError::commitFailed());
    EngineClient engine(fake, nullptr);
    try {
        waitForTask(engine.call(&GitRepositoryProtocol::commit, "message"));
        FAIL() << "expected a GitError";
    } catch (const kelvane::GitError& error) {
        EXPECT_EQ(error.kind(), kelvane::GitError::Case::commitFailed);
    }
}

// The form that g++ 12 got wrong (captures destroyed twice) held a shared
// pointer: under ASan a double release shows as a use after free, and the
// count shows a leaked or missing reference.
TEST(EngineClientTest, TheRepositoryPointerAndArgumentsAreReleasedExactlyOnce) {
    auto fake = std::make_shared<FakeGitRepository>();
    auto path = std::make_shared<std::string>("deep/file.txt");
    {
        EngineClient engine(fake, nullptr);
        const long withClient = fake.use_count();
        auto coroutine = [](EngineClient client, std::shared_ptr<std::string> shared) -> QCoro::Task<int> {
            int calls = 0;
            for (int i = 0; i < 50; ++i) {
                co_await client.call(&GitRepositoryProtocol::stageFile, *shared);
                auto head = co_await client.call(&GitRepositoryProtocol::getHEAD);
                calls += head ? 0 : 2;
            }
            co_return calls;
        };
        EXPECT_EQ(waitForTask(coroutine(engine, path)), 100);
        EXPECT_EQ(fake.use_count(), withClient);
    }
    EXPECT_EQ(fake.use_count(), 1);
    EXPECT_EQ(path.use_count(), 1);
    EXPECT_EQ(fake->callCount(&GitRepositoryProtocol::stageFile), 50u);
}

TEST(EngineClientTest, AGoneOwnerOrCancelledTokenOutranksTheResult) {
    auto fake = std::make_shared<FakeGitRepository>();
    fake->on(&GitRepositoryProtocol::getHEAD).returns(std::optional<std::string>("abc"));

    // Cancelled before the call: git is never asked.
    base::CancellationToken cancelled;
    cancelled.cancel();
    EngineClient unowned(fake, nullptr);
    EXPECT_THROW(waitForTask(unowned.call(cancelled, &GitRepositoryProtocol::getHEAD)), base::CancellationError);
    EXPECT_EQ(fake->callCount(&GitRepositoryProtocol::getHEAD), 0u);

    // Cancelled while in git: the finished value, and a failure, are dropped.
    for (bool fails : {false, true}) {
        base::CancellationToken token;
        auto held = fake->hold(&GitRepositoryProtocol::getHEAD);
        auto call = unowned.call(token, &GitRepositoryProtocol::getHEAD);
        ASSERT_TRUE(held.waitUntilEntered());
        token.cancel();
        if (fails) {
            held.releaseWithError(kelvane::GitError::logFailed("gone"));
        } else {
            held.release();
        }
        EXPECT_THROW(waitForTask(std::move(call)), base::CancellationError);
    }

    // The owner destroyed while in git.
    auto owner = std::make_unique<QObject>();
    EngineClient owned(fake, owner.get());
    auto held = fake->hold(&GitRepositoryProtocol::getHEAD);
    auto call = owned.call(&GitRepositoryProtocol::getHEAD);
    ASSERT_TRUE(held.waitUntilEntered());
    owner.reset();
    held.release();
    EXPECT_THROW(waitForTask(std::move(call)), base::CancellationError);
    // ... and a client whose owner is already gone never starts a call.
    const auto before = fake->callCount(&GitRepositoryProtocol::getHEAD);
    EXPECT_THROW(waitForTask(owned.call(&GitRepositoryProtocol::getHEAD)), base::CancellationError);
    EXPECT_EQ(fake->callCount(&GitRepositoryProtocol::getHEAD), before);
}

}  // namespace engine_client_tests
