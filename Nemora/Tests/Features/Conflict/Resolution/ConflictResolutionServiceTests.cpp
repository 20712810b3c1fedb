/*
 * Tests the way from a prompt input to checked resolutions, through ConflictResolutionService and
 * the ConflictResolver that wraps it. Most tests give the service a fake transport that records
 * the request and returns a scripted answer; a few use a backend stub to cover session, address
 * and JSON as well. The service numbers the hunks, sends the prompt, maps the answers back to hunk
 * ids and lowers the confidence of doubtful ones. The resolver adds the loading state and turns a
 * rejected session into a sign-in error. The last tests cover cancellation, lifetime and what is
 * logged.
 */
#include "Features/Conflict/Resolution/ConflictResolver.h"

#include "Core/Domain/Conflict/ConflictParser.h"
#include "Core/Services/Backend/LanguageModelBackendError.h"
#include "Core/Utilities/Localized.h"
#include "Features/Conflict/Prompt/ConflictDocumentContext.h"
#include "Features/Conflict/Prompt/ConflictPromptBuilder.h"
#include "Features/Conflict/Resolution/ConflictResolutionApplier.h"
#include "Features/Conflict/Resolution/ConflictResolutionError.h"
#include "Support/LanguageModelBackendStub.h"
#include "Support/ManualEvent.h"
#include "Support/TaskWait.h"

#include <wirehaul/Service/NetworkError.h>

#include <QLoggingCategory>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace conflict_resolution_service_tests {

using namespace nemora;
using nemora::testing::LanguageModelBackendStub;
using nemora::testing::ManualEvent;
using nemora::testing::processEventsUntil;
using nemora::testing::waitForTask;
using wirehaul::NetworkError;
using wirehaul::HTTP::StatusCode;

namespace {

using Answer = ResolveConflictsResponse::Resolution;

// A transport that records what it is sent and answers from a script.
struct FakeTransport {
    // One entry is added per call, so the size also tells how many requests went out.
    std::vector<ResolveConflictsBody> bodies;
    ResolveConflictsResponse response;
    // When this is null the scripted response is returned, otherwise the exception is thrown in
    // its place.
    std::exception_ptr failure;
    // Not owned. While it is set the transport waits on it, so the event has to outlive the
    // request.
    ManualEvent* hold = nullptr;
};

// The parameters are taken by value because the coroutine keeps them in its frame while it is
// suspended; references could dangle by then. The order matters too. The body is recorded before
// the wait, so a test can see that the request is under way, and cancellation is checked after the
// wait and before the scripted failure.
QCoro::Task<ResolveConflictsResponse> answerFrom(std::shared_ptr<FakeTransport> fake, ResolveConflictsBody body,
                                                 base::CancellationToken token) {
    fake->bodies.push_back(std::move(body));
    if (fake->hold) co_await fake->hold->wait();
    token.throwIfCancelled();
    if (fake->failure) std::rethrow_exception(fake->failure);
    // A copy: QCoro moves from a non-const lvalue given to co_return.
    ResolveConflictsResponse response = fake->response;
    co_return response;
}

// The lambda holds a share of the transport, so it lives as long as the service, while the test
// keeps its own share to read the recorded bodies.
std::unique_ptr<ConflictResolutionService> serviceOver(const std::shared_ptr<FakeTransport>& fake) {
    return std::make_unique<ConflictResolutionService>(
        [fake](ResolveConflictsBody body, base::CancellationToken token) { return answerFrom(fake, std::move(body), token); });
}

// import a / block 0 / middle / block 1 / import a / end
const std::string workingFile = "import a\n"
                                "<<<<<<< HEAD\nx\n=======\ny\n>>>>>>> topic\n"
                                "middle\n"
                                "<<<<<<< HEAD\np\n=======\nq\n>>>>>>> topic\n"
                                "import a\n"
                                "end\n";

// Dereferenced without a check, which relies on workingFile being a fixed text that parses.
ParsedConflictDocument parsedFile() { return *ConflictParser::parseText(workingFile, "", "").document(); }

ConflictPromptInput inputFor(const ParsedConflictDocument& document) {
    ConflictPromptInput input;
    input.hunks = document.hunks;
    input.oursBranch = "main";
    input.theirsBranch = "topic";
    // The directory name is there for the log test, which checks that no part of it is logged.
    input.filePath = "src/secret-project/app.py";
    input.operation = kelvane::ConflictOperation::merge;
    input.hunkContext = ConflictDocumentContext::hunkContext(document, 6);
    input.fileSkeleton = ConflictDocumentContext::fileSkeleton(document, 800, 16000, 40);
    return input;
}

// Runs the task to its end and returns what it threw, so that a test can examine the exception.
// Null means that the task succeeded, and callers have to check for that before they rethrow.
std::exception_ptr failureOf(QCoro::Task<ConflictResolveOutput> task) {
    try {
        waitForTask(std::move(task), std::chrono::seconds(5));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// Compares the error's value, not just its type, so another ConflictResolutionError does not count
// as a request to sign in.
bool isSignInRequired(const std::exception_ptr& failure) {
    if (!failure) return false;
    try {
        std::rethrow_exception(failure);
    } catch (const ConflictResolutionError& error) {
        return error == ConflictResolutionError::authenticationRequired();
    } catch (...) {
        return false;
    }
}

// Gives nullopt for a null failure, for other exception types and for network errors of another
// kind. The sign-in cases rely on this: their original status error has been replaced, so no
// status is expected.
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

}  // namespace

TEST(ConflictResolutionServiceTest, SendsInstructionsPromptAndNumbersAndMapsAnswersToTheirHunks) {
    auto fake = std::make_shared<FakeTransport>();
    const auto document = parsedFile();
    auto input = inputFor(document);
    // Three hunks whose ids are not their positions: answers name positions.
    input.hunks = {document.hunks[0], document.hunks[1], document.hunks[1]};
    // Ids 4, 7 and 9 sit at positions 1, 2 and 3, which makes a mix-up of id and position visible.
    input.hunks[0].id = 4;
    input.hunks[1].id = 7;
    input.hunks[2].id = 9;
    // Of these answers just the two for number 2 survive, and both get the id 7 of the second
    // hunk. Number 7 is dropped although a hunk has that id, because there is no seventh position.
    // The two answers stay in their order and are not merged here.
    fake->response.resolutions = {
        {0, "zero", "out of range", 0.9, {}},
        {2, "second", "fine", 0.8, {{"middle", "centre"}}},
        {7, "seven", "out of range", 0.9, {}},
        {2, "again", "a second answer for 2", 0.75, {}},
    };
    const auto service = serviceOver(fake);

    // No document is passed, so the outside edit comes through unchecked and the confidence stays
    // as answered.
    const auto output = waitForTask(service->resolve(input));
    EXPECT_EQ(output.resolutions,
              (std::vector<ConflictHunkResolution>{{7, "second", "fine", 0.8, {{"middle", "centre"}}},
                                                   {7, "again", "a second answer for 2", 0.75, {}}}));

    ASSERT_EQ(fake->bodies.size(), 1u);
    const auto& body = fake->bodies[0];
    EXPECT_FALSE(body.system.empty());
    // The instructions have to name this field because the answer's JSON is read by that name, as
    // the backend test below shows.
    EXPECT_NE(body.system.find("resolvedCode"), std::string::npos);
    EXPECT_EQ(body.system, ConflictResolutionService::systemText());
    EXPECT_EQ(body.prompt, ConflictPromptBuilder::buildPrompt(input));
    EXPECT_EQ(body.conflictNumbers, (std::vector<int>{1, 2, 3}));
}

TEST(ConflictResolutionServiceTest, EchoedContextIsRemovedAndLeftoverMarkersTakeAllConfidence) {
    const auto document = parsedFile();
    // Context of block 0: before "import a", after "middle" and block 1's marker.
    struct Case {
        const char* name;
        Answer answer;
        ConflictHunkResolution expected;
    };
    // The notes in brackets are appended to the model's explanation in the order in which the
    // checks ran. Echoed lines go first and markers are searched in what remains, so "both" ends
    // up with the shortened text and two notes. A leftover marker sets the confidence to 0 even
    // from 0.95, whereas removing an echo leaves it as it was.
    const Case cases[] = {
        {"clean", {1, "xy", "merged", 0.9, {}}, {0, "xy", "merged", 0.9, {}}},
        {"echo", {1, "import a\nxy\nmiddle", "merged", 0.9, {}},
         {0, "xy", "merged [auto-repaired: echoed context lines removed]", 0.9, {}}},
        {"markers", {1, "<<<<<<< HEAD\nx\n=======\ny", "unsure", 0.95, {}},
         {0, "<<<<<<< HEAD\nx\n=======\ny", "unsure [downgraded: resolution still contains conflict markers]", 0, {}}},
        {"both, in order", {1, "import a\nx\n=======\ny", "hm", 0.8, {}},
         {0, "x\n=======\ny",
          "hm [auto-repaired: echoed context lines removed] [downgraded: resolution still contains conflict markers]",
          0, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto fake = std::make_shared<FakeTransport>();
        fake->response.resolutions = {c.answer};
        const auto output = waitForTask(serviceOver(fake)->resolve(inputFor(document), document));
        ASSERT_EQ(output.resolutions.size(), 1u);
        EXPECT_EQ(output.resolutions[0], c.expected);
        EXPECT_EQ(output.resolutions[0].isConfident(), c.expected.confidence >= 0.7);
    }
}

TEST(ConflictResolutionServiceTest, OutsideEditsThatDoNotOccurExactlyOnceCapConfidenceAtAHalf) {
    const auto document = parsedFile();
    struct Case {
        const char* name;
        Answer answer;
        double confidence;
        std::string explanation;
    };
    const std::string note = "why [outside edit not found exactly once: ";
    // The confidence becomes the smaller of its own value and 0.5, so 0.9 drops to 0.5 but 0.3
    // stays. As 0.5 is below the 0.7 needed, such a resolution is not applied. The note lists the
    // failing find texts joined by " | ": "end" fits and is left out, and an empty find text
    // leaves nothing between the colon and the bracket.
    const Case cases[] = {
        {"fits", {1, "xy", "why", 0.9, {{"middle", "centre"}}}, 0.9, "why"},
        {"occurs twice", {1, "xy", "why", 0.9, {{"import a", "import b"}}}, 0.5, note + "import a]"},
        {"already below the cap", {1, "xy", "why", 0.3, {{"import a", "import b"}}}, 0.3, note + "import a]"},
        {"two failing, one fitting", {1, "xy", "why", 0.9, {{"import a", "b"}, {"end", "fin"}, {"absent", "c"}}}, 0.5,
         note + "import a | absent]"},
        {"empty find", {1, "xy", "why", 0.9, {{"", "b"}}}, 0.5, note + "]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto fake = std::make_shared<FakeTransport>();
        fake->response.resolutions = {c.answer};
        const auto service = serviceOver(fake);
        const auto output = waitForTask(service->resolve(inputFor(document), document));
        ASSERT_EQ(output.resolutions.size(), 1u);
        EXPECT_EQ(output.resolutions[0].confidence, c.confidence);
        EXPECT_EQ(output.resolutions[0].explanation, c.explanation);
        // Failing edits are kept on the resolution; the check affects just the confidence and the
        // explanation.
        ASSERT_EQ(output.resolutions[0].outsideEdits.size(), c.answer.outsideEdits.size());

        // Without the file nothing can be checked.
        const auto unchecked = waitForTask(service->resolve(inputFor(document)));
        ASSERT_EQ(unchecked.resolutions.size(), 1u) << fake->bodies.size();
        EXPECT_EQ(unchecked.resolutions[0].confidence, c.answer.confidence);
    }
}

TEST(ConflictResolutionServiceTest, OnlyAnswersAtSevenTenthsOrMoreAreApplied) {
    const auto document = parsedFile();
    auto fake = std::make_shared<FakeTransport>();
    // The answer at 0.69 is still part of the service's output. It is the applier that passes it
    // over and leaves the second block in the file.
    fake->response.resolutions = {{1, "xy", "sure", 0.7, {}}, {2, "pq", "nearly", 0.69, {}}};
    const auto output = waitForTask(serviceOver(fake)->resolve(inputFor(document), document));

    const auto rendered = ConflictResolutionApplier::applying(document, output.resolutions);
    EXPECT_EQ(rendered.content,
              "import a\nxy\nmiddle\n<<<<<<< HEAD\np\n=======\nq\n>>>>>>> topic\nimport a\nend\n");
    EXPECT_FALSE(rendered.allResolved);
}

TEST(ConflictResolutionServiceTest, NoHunksSendNothing) {
    auto fake = std::make_shared<FakeTransport>();
    // An answer is scripted although none should be asked for, so an empty result cannot come from
    // an empty response.
    fake->response.resolutions = {{1, "xy", "why", 0.9, {}}};
    ConflictPromptInput input;
    input.filePath = "a.txt";
    EXPECT_TRUE(waitForTask(serviceOver(fake)->resolve(input)).resolutions.empty());
    EXPECT_TRUE(fake->bodies.empty());
}

TEST(ConflictResolutionServiceTest, OnlyARejectedSessionAsksForSignIn) {
    const auto document = parsedFile();
    struct Case {
        const char* name;
        std::exception_ptr failure;
        // A 401 or 403 is replaced by the sign-in error, so its status is gone afterwards. Other
        // failures have to arrive unchanged, which the status shows for 422 and 500.
        bool signInRequired;
        std::optional<StatusCode> status;
    };
    const Case cases[] = {
        {"401", std::make_exception_ptr(NetworkError::badServerResponse(StatusCode::unauthorized, "")), true, {}},
        {"403", std::make_exception_ptr(NetworkError::badServerResponse(StatusCode::forbidden, "")), true, {}},
        {"422 passes", std::make_exception_ptr(NetworkError::badServerResponse(StatusCode::unprocessableEntity, "")),
         false, StatusCode::unprocessableEntity},
        {"500 passes", std::make_exception_ptr(NetworkError::badServerResponse(StatusCode::internalServerError, "")),
         false, StatusCode::internalServerError},
        {"other failures pass", std::make_exception_ptr(std::runtime_error("disk")), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto fake = std::make_shared<FakeTransport>();
        fake->failure = c.failure;
        // The resolver is used here and not the bare service, because the failure must also end
        // its loading state.
        ConflictResolver resolver(serviceOver(fake));
        const auto failure = failureOf(resolver.resolve(inputFor(document), document));
        ASSERT_TRUE(failure);
        EXPECT_EQ(isSignInRequired(failure), c.signInRequired);
        EXPECT_EQ(badStatus(failure), c.status);
        EXPECT_FALSE(resolver.isLoading());
    }

    const auto error = ConflictResolutionError::authenticationRequired();
    EXPECT_EQ(error.errorDescription(), Localized("errors.signInRequiredConflictResolution"));
    // Rules out that the lookup merely handed back the key, which the comparison above would not
    // notice.
    EXPECT_NE(error.errorDescription(), QString("errors.signInRequiredConflictResolution"));
}

TEST(ConflictResolutionServiceTest, OverTheBackendASessionThatIsGoneAsksForSignInBeforeSending) {
    const auto document = parsedFile();
    struct Case {
        const char* name;
        bool signedIn;
        bool hasRefreshToken;
        // Used when a session has no access token but does have a refresh token. With 401 the
        // refresh itself fails, so sign-in is asked for before a request to the model is made.
        int refreshStatus;
        int backendStatus;
        bool signInRequired;
        // Zero shows that the session was found unusable before sending. In the 403 case the
        // access token is there, so one request goes out and the backend's reply leads to the same
        // error.
        std::size_t modelRequests;
    };
    const Case cases[] = {
        {"no session", false, false, 200, 200, true, 0},
        {"refresh rejected", false, true, 401, 200, true, 0},
        {"backend 403", true, true, 200, 403, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LanguageModelBackendStub stub;
        stub.refreshStatus = c.refreshStatus;
        stub.script({{c.backendStatus, R"({"error":"x"})"}});
        auto session = stub.session(c.signedIn ? std::optional<QString>("access-1") : std::nullopt,
                                    c.hasRefreshToken ? std::optional<QString>("refresh-1") : std::nullopt);
        ConflictResolver resolver(std::make_unique<ConflictResolutionService>(session, stub.config()));
        const auto failure = failureOf(resolver.resolve(inputFor(document), document));
        EXPECT_EQ(isSignInRequired(failure), c.signInRequired);
        EXPECT_EQ(stub.modelRequests().size(), c.modelRequests);
        EXPECT_FALSE(resolver.isLoading());
    }
}

TEST(ConflictResolutionServiceTest, OverTheBackendTheAnswerIsDecodedAndChecked) {
    const auto document = parsedFile();
    LanguageModelBackendStub stub;
    // Number 2 becomes hunk id 1, and the whole number 1 has to be accepted as a confidence. The
    // find text "import a" occurs twice in the file, so this answer also shows that decoded
    // resolutions go through the same check: 1 is capped at 0.5.
    stub.script({{200, R"({"resolutions":[{"conflictNumber":2,"resolvedCode":"pq","explanation":"both",)"
                       R"("confidence":1,"outsideEdits":[{"find":"import a","replace":"import b"}]}]})"}});
    ConflictResolver resolver(
        std::make_unique<ConflictResolutionService>(stub.session(QString("access-1")), stub.config()));
    const auto input = inputFor(document);
    const auto output = waitForTask(resolver.resolve(input, document));
    EXPECT_EQ(output.resolutions,
              (std::vector<ConflictHunkResolution>{
                  {1, "pq", "both [outside edit not found exactly once: import a]", 0.5, {{"import a", "import b"}}}}));

    const auto requests = stub.modelRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/v1/resolve-conflicts");
    EXPECT_EQ(requests[0].get_header_value("Authorization"), "Bearer access-1");
    // Compared as parsed JSON, so key order and spacing do not matter, but an extra or missing
    // field would fail.
    EXPECT_EQ(nlohmann::json::parse(requests[0].body),
              (nlohmann::json{{"system", ConflictResolutionService::systemText()},
                              {"prompt", ConflictPromptBuilder::buildPrompt(input)},
                              {"conflictNumbers", {1, 2}}}));
}

TEST(ConflictResolutionServiceTest, WithoutAConfiguredBackendNothingIsSent) {
    const auto document = parsedFile();
    LanguageModelBackendStub stub;
    // The session stays signed in, so the missing address is the one thing that can stop the
    // request. The error must say so and must not ask for sign-in.
    stub.defaults->remove(APIConfig::languageModelBackendURLKey);
    ConflictResolver resolver(
        std::make_unique<ConflictResolutionService>(stub.session(QString("access-1")), stub.config()));
    const auto failure = failureOf(resolver.resolve(inputFor(document), document));
    ASSERT_TRUE(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const LanguageModelBackendError& error) {
        EXPECT_EQ(error.kind(), LanguageModelBackendError::Case::notConfigured);
    } catch (...) {
        ADD_FAILURE() << "another error";
    }
    EXPECT_TRUE(stub.modelRequests().empty());
    EXPECT_FALSE(resolver.isLoading());
}

TEST(ConflictResolutionServiceTest, LoadingNotifiesOnceEachWayAndEndsAfterAThrowOrCancellation) {
    const auto document = parsedFile();
    auto fake = std::make_shared<FakeTransport>();
    ManualEvent answer;
    fake->hold = &answer;
    fake->response.resolutions = {{1, "xy", "why", 0.9, {}}};
    ConflictResolver resolver(serviceOver(fake));
    QSignalSpy changes(&resolver, &ConflictResolver::isLoadingChanged);

    // The task starts running inside the call, up to its first wait. That is why the loading state
    // and its first signal can be checked on the next lines without running the event loop.
    auto running = resolver.resolve(inputFor(document), document);
    EXPECT_TRUE(resolver.isLoading());
    EXPECT_EQ(changes.count(), 1);
    answer.set();
    EXPECT_EQ(waitForTask(std::move(running)).resolutions.size(), 1u);
    EXPECT_FALSE(resolver.isLoading());
    EXPECT_EQ(changes.count(), 2);

    // Without an event to wait for, the transport fails at once. This run adds two more signals,
    // one on and one off, which makes four.
    fake->hold = nullptr;
    fake->failure = std::make_exception_ptr(std::runtime_error("offline"));
    EXPECT_TRUE(failureOf(resolver.resolve(inputFor(document), document)));
    EXPECT_FALSE(resolver.isLoading());
    EXPECT_EQ(changes.count(), 4);

    // A fresh event is needed, since the first one has already been set and this request has to be
    // held.
    ManualEvent never;
    fake->hold = &never;
    fake->failure = nullptr;
    base::CancellationToken token;
    auto cancelled = resolver.resolve(inputFor(document), document, token);
    // Waits for the third recorded body, after those of the two runs above, so the cancellation
    // reaches a request that is really under way.
    ASSERT_TRUE(processEventsUntil([&] { return fake->bodies.size() == 3; }));
    token.cancel();
    // Set after the cancellation, not before. The transport then wakes up and finds its token
    // cancelled; the other way round it could return its answer first.
    never.set();
    EXPECT_TRUE(isCancellation(failureOf(std::move(cancelled))));
    EXPECT_FALSE(resolver.isLoading());
}

TEST(ConflictResolutionServiceTest, AResolverMayGoAwayWhileItsRequestRuns) {
    const auto document = parsedFile();
    auto fake = std::make_shared<FakeTransport>();
    ManualEvent answer;
    fake->hold = &answer;
    fake->response.resolutions = {{1, "xy", "why", 0.9, {}}};
    auto resolver = std::make_unique<ConflictResolver>(serviceOver(fake));
    auto running = resolver->resolve(inputFor(document), document);
    // The request is still held at this point. Its task has to finish without the resolver, so
    // whatever it needs after the wait must be kept alive by the task itself.
    resolver.reset();
    answer.set();
    EXPECT_EQ(waitForTask(std::move(running)).resolutions.size(), 1u);
}

namespace {

// Qt's message handler is a plain function without user data, so the list has to be reached
// through a global. It is null except while the log test runs.
QStringList* capturedLog = nullptr;

void captureLog(QtMsgType, const QMessageLogContext& context, const QString& message) {
    // Messages of other categories are dropped, not passed on, for as long as this handler is
    // installed.
    if (capturedLog && QByteArray(context.category) == "dev.vantrel.macOS.Nemora.ConflictResolution") {
        capturedLog->append(message);
    }
}

}  // namespace

TEST(ConflictResolutionServiceTest, TheLogHoldsCountsAndConfidencesButNeverPathsOrExplanations) {
    const auto document = parsedFile();
    auto fake = std::make_shared<FakeTransport>();
    // Made-up secrets in both the resolved text and the explanation. If either were logged, the
    // checks at the end would find it.
    fake->response.resolutions = {{1, "password = 'hunter2'\nx", "kept the key sk-live-123", 0.9, {}}};

    QStringList lines;
    capturedLog = &lines;
    const QtMessageHandler previous = qInstallMessageHandler(captureLog);
    waitForTask(serviceOver(fake)->resolve(inputFor(document), document));
    // Copied before debug output is turned on, so the lines of the second run do not show up in
    // it.
    const auto quietLines = lines;  // off by default
    QLoggingCategory::setFilterRules("dev.vantrel.macOS.Nemora.ConflictResolution.debug=true");
    waitForTask(serviceOver(fake)->resolve(inputFor(document), document));
    QLoggingCategory::setFilterRules(QString());
    // The handler goes back before the pointer is cleared, and both happen before the local list
    // is destroyed, so later messages cannot be written into a dead list.
    qInstallMessageHandler(previous);
    capturedLog = nullptr;

    // Rules from the environment outrank the program's own.
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES")) {
        EXPECT_TRUE(quietLines.isEmpty()) << quietLines.join('\n').toStdString();
    }
    // The request is logged with the number of hunks and the operation, and the answer with its
    // hunk id, a confidence of two decimals and the number of lines in the resolved text. Conflict
    // 1 appears as hunk 0 here because ids are logged, not prompt numbers.
    EXPECT_EQ(lines, (QStringList{"resolving 2 hunk(s), operation merge", "hunk 0 confidence 0.90 lines 2"}));
    for (const auto& line : lines) {
        EXPECT_FALSE(line.contains("secret-project") || line.contains("sk-live") || line.contains("hunter2"))
            << line.toStdString();
    }
}

}  // namespace conflict_resolution_service_tests
