/*
 * Runs the commit message generator against a stub backend and checks the whole path from prompt
 * to trimmed answer. Each test scripts the stub's answers, starts a generation and then inspects
 * the requests received, the pauses recorded and the error that came out. Failures are carried as
 * exception pointers, so small helpers can classify them after the coroutine has ended. The tests
 * also follow the responding flag, which must be down again after success, failure and
 * cancellation.
 */
#include "Core/Services/CommitGenerator/CommitMessageGenerator.h"

#include "Core/Services/Backend/LanguageModelBackendError.h"
#include "Core/Services/CommitGenerator/CommitMessageGenerationError.h"
#include "Core/Services/CommitGenerator/CommitPromptBuilder.h"
#include "Core/Utilities/BundleExtensions.h"
#include "Core/Utilities/Localized.h"
#include "Support/LanguageModelBackendStub.h"

#include <wirehaul/Service/NetworkError.h>

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace commit_message_generator_tests {

using namespace nemora;
using nemora::testing::LanguageModelBackendStub;
using nemora::testing::processEventsUntil;
using nemora::testing::waitForTask;
using wirehaul::NetworkError;
using wirehaul::HTTP::StatusCode;

namespace {

using Answers = std::deque<std::pair<int, std::string>>;

// Generators over one stub backend, with a sleeper that records the retry
// policy's pauses instead of waiting.
class CommitMessageGeneratorTest : public ::testing::Test {
protected:
    LanguageModelBackendStub backend;
    // Guards sleeps, which the sleeper appends to and takeSleeps empties.
    std::mutex sleepsMutex;
    std::vector<std::chrono::nanoseconds> sleeps;

    // The sleeper captures the fixture by pointer, so a generator must not outlive the test that
    // made it. It returns at once, which lets a retry run without its real pause.
    std::unique_ptr<CommitMessageGenerator> makeGenerator(LanguageModelBackendStub& stub,
                                                          std::shared_ptr<SupabaseTokenProvider> session) {
        auto sleeper = [this](std::chrono::nanoseconds pause, const ::base::CancellationToken&) {
            std::lock_guard lock(sleepsMutex);
            sleeps.push_back(pause);
        };
        return std::make_unique<CommitMessageGenerator>(
            std::make_unique<CommitMessageService>(std::move(session), stub.config(), sleeper));
    }
    std::unique_ptr<CommitMessageGenerator> makeGenerator() {
        return makeGenerator(backend, backend.session(QString("access-1")));
    }

    // Hands over the pauses and leaves the list empty, so that the next case in a loop sees only
    // its own.
    std::vector<std::chrono::nanoseconds> takeSleeps() {
        std::lock_guard lock(sleepsMutex);
        return std::exchange(sleeps, {});
    }

    // Fixed inputs for tests that care about the outcome and not the prompt. Without a token
    // argument the call cannot be cancelled.
    static QCoro::Task<CommitMessage> generate(CommitMessageGenerator& generator,
                                               base::CancellationToken token = base::CancellationToken::none()) {
        return generator.generate("+x", QString("main"), {"Earlier"}, 2, std::move(token));
    }

    // Waits for the task with a limit of five seconds and drops a successful result. Null
    // therefore means the generation succeeded.
    static std::exception_ptr failureOf(QCoro::Task<CommitMessage> task) {
        try {
            waitForTask(std::move(task), std::chrono::seconds(5));
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }
};

// Empty for success, for a NetworkError of another kind and for unrelated exceptions alike. An
// empty result is thus no proof of success, and callers check the failure pointer separately.
std::optional<StatusCode> badStatus(const std::exception_ptr& failure) {
    if (!failure) return std::nullopt;
    try {
        std::rethrow_exception(failure);
    } catch (const NetworkError& error) {
        if (error.kind() == NetworkError::Case::badServerResponse) return error.statusCode();
    } catch (...) {
    }
    return std::nullopt;
}

// Compares with the authenticationRequired value and not just the type, so another
// CommitMessageGenerationError gives false.
bool isSignInRequired(const std::exception_ptr& failure) {
    if (!failure) return false;
    try {
        std::rethrow_exception(failure);
    } catch (const CommitMessageGenerationError& error) {
        return error == CommitMessageGenerationError::authenticationRequired();
    } catch (...) {
        return false;
    }
}

TEST_F(CommitMessageGeneratorTest, SendsInstructionsAndPromptAndTrimsTheAnswer) {
    auto generator = makeGenerator();
    struct Case {
        const char* answer;
        CommitMessage expected;
    };
    // Both ends of message and body are trimmed, but the blank line inside the body stays. A body
    // of only white space ends up the same as a missing one: empty.
    const Case cases[] = {
        {R"({"message":"  Add the parser \n","body":"\n Explains why.\n\nMore.\n\n"})",
         {"Add the parser", "Explains why.\n\nMore."}},
        {R"({"message":"Add the parser"})", {"Add the parser", ""}},
        {R"({"message":"Add the parser","body":" \n\t "})", {"Add the parser", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        backend.script({{200, c.answer}});
        EXPECT_EQ(waitForTask(generator->generate("diff --git a/x b/x\n+x", QString("main"), {"First", "Second"}, 3)),
                  c.expected);
    }

    const auto requests = backend.modelRequests();
    // One request per case, so no answer was retried, and requests[0] below exists.
    ASSERT_EQ(requests.size(), std::size(cases));
    const QString instructions = bundleText("CommitInstructions").value_or(QString());
    // If the bundled text were missing, value_or would give an empty string here, and the
    // comparison below could still match a generator that falls back the same way. This check
    // rules that out.
    EXPECT_FALSE(instructions.trimmed().isEmpty());
    EXPECT_EQ(nlohmann::json::parse(requests[0].body),
              (nlohmann::json{{"system", (instructions + "\n\n" + CommitPromptBuilder::verbosityInstruction(3)).toStdString()},
                              {"prompt", CommitPromptBuilder::buildPrompt("diff --git a/x b/x\n+x", QString("main"),
                                                                          {"First", "Second"})
                                             .toStdString()}}));
    EXPECT_EQ(requests[0].path, "/v1/generate-commit-message");
    EXPECT_EQ(requests[0].get_header_value("Authorization"), "Bearer access-1");
}

TEST_F(CommitMessageGeneratorTest, RetriesOnceAfterAPauseOnlyForPassingFailures) {
    auto generator = makeGenerator();
    using namespace std::chrono_literals;
    struct Case {
        const char* name;
        Answers answers;
        std::size_t attempts;
        std::vector<std::chrono::nanoseconds> pauses;
        std::optional<StatusCode> status;  // of the failure; none for success
        bool decodingFailure = false;
    };
    // In "500 twice" a single scripted answer is expected to serve both attempts. The 404 and
    // undecodable rows queue a good second answer, so a wrong retry would show up as a success
    // with two attempts.
    const Case cases[] = {
        {"503 then 200", {{503, "busy"}, {200, R"({"message":"Done"})"}}, 2, {350ms}, std::nullopt},
        {"503 twice", {{503, "busy"}, {503, "still busy"}}, 2, {350ms}, StatusCode::serviceUnavailable},
        {"500 twice", {{500, "oops"}}, 2, {350ms}, StatusCode::internalServerError},
        {"404", {{404, "no"}, {200, R"({"message":"Done"})"}}, 1, {}, StatusCode::notFound},
        {"undecodable", {{200, R"({"message":7})"}, {200, R"({"message":"Done"})"}}, 1, {}, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The stub's list grows over the whole loop, so the attempts of one case are the
        // difference: 2 requests before and 4 after make 2 attempts.
        const std::size_t before = backend.modelRequests().size();
        backend.script(c.answers);
        const std::exception_ptr failure = failureOf(generate(*generator));

        EXPECT_EQ(backend.modelRequests().size() - before, c.attempts);
        EXPECT_EQ(takeSleeps(), c.pauses);
        EXPECT_EQ(badStatus(failure), c.status);
        // A decoding failure has no status, just like a success, so it needs its own flag. An
        // exception that is not a NetworkError escapes the handler and fails the test.
        if (c.decodingFailure) {
            ASSERT_TRUE(failure);
            try {
                std::rethrow_exception(failure);
            } catch (const NetworkError& error) {
                EXPECT_EQ(error.kind(), NetworkError::Case::decodingError);
            }
        } else if (!c.status) {
            EXPECT_FALSE(failure);
        }
    }
}

TEST_F(CommitMessageGeneratorTest, SignInIsRequiredOnlyWhenTheSessionIsGoneOrTurnedAway) {
    struct Case {
        const char* name;
        bool signedIn;
        bool hasRefreshToken;
        int refreshStatus;
        int backendStatus;
        bool signInRequired;
        std::size_t modelRequests;
    };
    // A 422 from the model backend is passed on as it is, while a 422 from the token refresh asks
    // for a new sign-in. Without an access token the refresh comes first, and when it fails the
    // model is never asked, hence 0 requests. The 500 row counts 2 because it is retried once.
    const Case cases[] = {
        {"backend 401", true, true, 200, 401, true, 1},
        {"backend 403", true, true, 200, 403, true, 1},
        {"backend 422 passes", true, true, 200, 422, false, 1},
        {"backend 500 passes", true, true, 200, 500, false, 2},
        {"no session", false, false, 200, 200, true, 0},
        {"refresh rejected", false, true, 401, 200, true, 0},
        {"refresh unprocessable", false, true, 422, 200, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new stub for each case keeps request counts and the refresh status from carrying over.
        LanguageModelBackendStub stub;
        stub.refreshStatus = c.refreshStatus;
        stub.script({{c.backendStatus, R"({"error":"x"})"}});
        auto generator = makeGenerator(
            stub, stub.session(c.signedIn ? std::optional<QString>("access-1") : std::nullopt,
                               c.hasRefreshToken ? std::optional<QString>("refresh-1") : std::nullopt));

        const std::exception_ptr failure = failureOf(generate(*generator));
        ASSERT_TRUE(failure);
        EXPECT_EQ(isSignInRequired(failure), c.signInRequired);
        if (!c.signInRequired) {
            EXPECT_EQ(badStatus(failure), static_cast<StatusCode>(c.backendStatus));
        }
        EXPECT_EQ(stub.modelRequests().size(), c.modelRequests);
        EXPECT_FALSE(generator->isResponding());
    }
    // Discards the pause left by the retried 500, which this test does not examine.
    takeSleeps();

    const auto error = CommitMessageGenerationError::authenticationRequired();
    EXPECT_EQ(error.errorDescription(), Localized("errors.signInRequiredCommitMessage"));
    // A lookup that returned the bare key would satisfy the line above on both sides, so the text
    // must also differ from the key.
    EXPECT_NE(error.errorDescription(), QString("errors.signInRequiredCommitMessage"));
}

TEST_F(CommitMessageGeneratorTest, WithoutAConfiguredBackendItFailsBeforeSending) {
    // Has to happen before makeGenerator, which takes the configuration when it builds the
    // service.
    backend.defaults->remove(APIConfig::languageModelBackendURLKey);
    auto generator = makeGenerator();
    const std::exception_ptr failure = failureOf(generate(*generator));
    ASSERT_TRUE(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const LanguageModelBackendError& error) {
        EXPECT_EQ(error.kind(), LanguageModelBackendError::Case::notConfigured);
        EXPECT_EQ(error.errorDescription(), Localized("errors.languageModelBackendNotConfigured"));
    } catch (...) {
        ADD_FAILURE() << "another error";
    }
    EXPECT_EQ(backend.stub.requestCount(), 0u);
    EXPECT_FALSE(generator->isResponding());
}

TEST_F(CommitMessageGeneratorTest, RespondingChangesNotifyOnceAndEndAfterAThrowOrCancellation) {
    auto generator = makeGenerator();
    QSignalSpy changes(generator.get(), &CommitMessageGeneratorProtocol::isRespondingChanged);
    EXPECT_FALSE(generator->isResponding());

    // Holding the answer keeps the request open, so the flag can be observed while the generation
    // is still running.
    backend.holdAnswers = true;
    backend.script({{200, R"({"message":"Done"})"}});
    QCoro::Task<CommitMessage> running = generate(*generator);
    // Turns the event loop until the stub has the request; only then is the generation surely
    // under way.
    ASSERT_TRUE(processEventsUntil([&] { return backend.modelRequests().size() == 1; }));
    EXPECT_TRUE(generator->isResponding());
    EXPECT_EQ(changes.count(), 1);
    backend.stub.release();
    EXPECT_EQ(waitForTask(std::move(running)), (CommitMessage{"Done", ""}));
    EXPECT_FALSE(generator->isResponding());
    EXPECT_EQ(changes.count(), 2);

    backend.holdAnswers = false;
    backend.script({{404, "no"}});
    EXPECT_TRUE(failureOf(generate(*generator)));
    EXPECT_FALSE(generator->isResponding());
    // Two more changes, up and down, on top of the 2 from the first run: a failed generation
    // notifies exactly like a successful one.
    EXPECT_EQ(changes.count(), 4);
}

TEST_F(CommitMessageGeneratorTest, ACancelledRequestEndsAsACancellationAtOnce) {
    auto generator = makeGenerator();
    // The answer is held far longer than the wait below allows.
    backend.holdAnswers = true;
    base::CancellationToken token;
    // The token is passed as a copy, and cancelling the local one must still reach the running
    // request.
    QCoro::Task<CommitMessage> running = generate(*generator, token);
    ASSERT_TRUE(processEventsUntil([&] { return backend.modelRequests().size() == 1; }));
    token.cancel();
    // The failure is collected while the answer is still held, so the task can end only through
    // the cancellation. Releasing the stub first would let the answer compete with it.
    const std::exception_ptr failure = failureOf(std::move(running));
    backend.stub.release();
    EXPECT_TRUE(isCancellation(failure));
    EXPECT_FALSE(generator->isResponding());
    // No pause was recorded, so a cancellation is not treated as a failure worth retrying.
    EXPECT_TRUE(takeSleeps().empty());
}

}  // namespace

}  // namespace commit_message_generator_tests
