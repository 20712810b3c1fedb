/*
 * Checks the prompt that holds back an action until the user has signed in. requireSignIn stores a
 * reason, an optional provider and a retry, and signals that sign-in is wanted; the prompt then
 * listens to the auth manager and runs the retry once the account is signed in. Dismissing it or
 * making a new request drops the stored retry. Most cases drive a fake manager by hand, and the
 * last uses the real one with a keyring that answers late.
 */
#include "Core/Services/Authentication/SignInPrompt.h"

#include "Core/Services/Authentication/KeychainService.h"
#include "Core/Services/Hosting/GitHubAuthManager.h"
#include "Core/Services/UserDefaults.h"
#include "Support/FakeGitHubAuthManager.h"
#include "Support/FakeSecretStore.h"
#include "Support/TaskWait.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>

namespace sign_in_prompt_tests {

using namespace nemora;
using nemora::testing::FakeGitHubAuthManager;
using nemora::testing::FakeSecretStore;
using nemora::testing::processEventsUntil;

namespace {

// The manager is declared before the prompt, so it is destroyed after it and the prompt's
// reference stays valid. The two counters record how often sign-in was requested and how often the
// presented state changed.
class SignInPromptTest : public ::testing::Test {
protected:
    FakeGitHubAuthManager auth;
    int shown = 0;
    int presentedSignals = 0;
    std::unique_ptr<SignInPrompt> prompt;

    void SetUp() override {
        auth.signedIn = false;
        prompt = std::make_unique<SignInPrompt>(auth);
        QObject::connect(prompt.get(), &SignInPrompt::signInRequested, [this] { ++shown; });
        QObject::connect(prompt.get(), &SignInPrompt::isPresentedChanged, [this] { ++presentedSignals; });
    }

    void signIn() {
        // Going through the setter lets the prompt hear of the change; the tests write the
        // signedIn field directly where it should not.
        auth.setSignedIn(true);
    }
};

TEST_F(SignInPromptTest, SignInRunsTheRetryOnceAndClosesThePrompt) {
    int runs = 0;
    prompt->requireSignIn("Needs an account", std::nullopt, [&] { ++runs; });

    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(prompt->isPresented());
    EXPECT_EQ(prompt->reason(), "Needs an account");
    EXPECT_EQ(prompt->provider(), std::nullopt);
    EXPECT_EQ(runs, 0);

    // A change that leaves the account signed out (a keyring answer, a
    // provider switch) keeps waiting.
    emit auth.isAuthenticatedChanged();
    EXPECT_EQ(runs, 0);

    signIn();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(prompt->isPresented());

    // Later account changes and the sign-in place closing afterwards run nothing.
    emit auth.isAuthenticatedChanged();
    prompt->dismiss();
    EXPECT_EQ(runs, 1);
    // One signal for opening and one for closing. Dismissing a prompt that is already closed adds
    // none.
    EXPECT_EQ(presentedSignals, 2);
}

TEST_F(SignInPromptTest, DismissalDropsTheRetry) {
    int runs = 0;
    prompt->requireSignIn("reason", GitAuthProvider::gitlab, [&] { ++runs; });
    EXPECT_EQ(prompt->provider(), GitAuthProvider::gitlab);

    prompt->dismiss();
    EXPECT_FALSE(prompt->isPresented());
    // The sign-in comes after the dismissal, so a retry that was still held would run here.
    signIn();

    EXPECT_EQ(runs, 0);
}

TEST_F(SignInPromptTest, ANewRequestReplacesTheEarlierRetry) {
    std::vector<QString> runs;
    prompt->requireSignIn("first", std::nullopt, [&] { runs.push_back("first"); });
    prompt->requireSignIn("second", GitAuthProvider::github, [&] { runs.push_back("second"); });
    // The request is signalled again even though the prompt is already open, so the new reason can
    // be shown.
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(prompt->reason(), "second");

    signIn();

    EXPECT_EQ(runs, (std::vector<QString>{"second"}));
}

TEST_F(SignInPromptTest, ARetryMayAskForSignInAgain) {
    int inner = 0;
    prompt->requireSignIn("outer", std::nullopt, [&] {
        // Signed out again before the retry ran: it asks anew.
        auth.signedIn = false;
        // This runs inside the prompt's own retry. The prompt must have closed and let go of the
        // old retry beforehand; clearing up afterwards would wipe out this new request.
        prompt->requireSignIn("inner", std::nullopt, [&] { ++inner; });
    });

    signIn();
    EXPECT_TRUE(prompt->isPresented());
    EXPECT_EQ(prompt->reason(), "inner");
    EXPECT_EQ(inner, 0);

    signIn();
    EXPECT_EQ(inner, 1);
}

TEST_F(SignInPromptTest, AlreadySignedInRunsTheRetryWithoutShowingAnything) {
    // Set before the request, so the prompt finds the account signed in and calls the retry
    // straight away.
    auth.signedIn = true;
    int runs = 0;
    prompt->requireSignIn("reason", std::nullopt, [&] { ++runs; });

    EXPECT_EQ(runs, 1);
    EXPECT_EQ(shown, 0);
    EXPECT_FALSE(prompt->isPresented());
}

// With the application's manager the prompt needs no one to forward sign-in
// changes: a session restored from the keyring while the prompt waits runs
// the retry.
TEST(SignInPromptWithAuthManagerTest, FollowsTheManagersSignIn) {
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    UserDefaults defaults(scratch.filePath("defaults.json"));
    auto secrets = std::make_shared<FakeSecretStore>();
    secrets->plant("github.token", "gho_token");
    std::promise<void> keyringAnswers;
    std::shared_future<void> answer = keyringAnswers.get_future().share();
    // The read blocks until the promise is fulfilled further down. It therefore has to happen on
    // another thread, or the test would hang before reaching that point.
    secrets->onRead = [answer] {
        answer.wait();
        return SecretStore::statusSuccess;
    };
    KeychainService::setSecretStore(secrets);

    {
        // The inner scope destroys the prompt and then the manager before the store is taken away.
        // The defaults are passed by pointer and live outside it.
        GitHubAuthManager::Dependencies dependencies;
        dependencies.defaults = &defaults;
        dependencies.openURL = [](const QUrl&) { return true; };
        GitHubAuthManager manager(std::move(dependencies));
        SignInPrompt prompt(manager);
        int runs = 0;
        prompt.requireSignIn("reason", std::nullopt, [&] { ++runs; });
        ASSERT_FALSE(manager.isAuthenticated());

        keyringAnswers.set_value();
        // The keyring's answer reaches this thread through the event loop, so events must be
        // processed until the retry has run.
        EXPECT_TRUE(processEventsUntil([&] { return runs == 1; }));
        EXPECT_FALSE(prompt.isPresented());
    }
    KeychainService::waitForPendingWrites();
    KeychainService::setSecretStore(nullptr);
}

}  // namespace

}  // namespace sign_in_prompt_tests
