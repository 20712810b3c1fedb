/*
 * Runs Network::Service against an HTTP server on the local machine and checks both what arrives
 * on the wire and what the caller gets back. The fixture registers the routes, service() builds a
 * client for them and get() builds a request. Tests then compare answers, captured errors and the
 * requests the server recorded. Interceptors and retry policies with replaced sleepers exercise
 * the retry loop without real waiting, and other tests cancel, overlap or redirect calls.
 */
#include <wirehaul/Service/NetworkService.h>

#include <base/CancellationError.h>
#include <wirehaul/Extensions/StringExtensions.h>
#include <wirehaul/Service/RetryPolicy.h>
#include "Support/LocalServer.h"
#include "Support/StaticTokenProvider.h"
#include "Support/TestRequests.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace network_service_tests {

using namespace wirehaul;
using wirehaul::test::LocalServer;
using wirehaul::test::StaticTokenProvider;
using wirehaul::test::TestRequest;

namespace {

struct Sample {
    std::string name;
    int count = 0;
};
// A missing key makes at() throw and a wrong type makes get_to() throw; the service reports the
// latter as a decodingError, as the "wrongtype" route shows.
void from_json(const nlohmann::json& j, Sample& s) {
    j.at("name").get_to(s.name);
    j.at("count").get_to(s.count);
}

// The test framework creates a new fixture for each test, so each one starts with its own server
// and an empty request record.
class WirehaulNetworkServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The request is recorded before the answer is set, so it is already in the record when
        // the client call returns.
        auto echo = [this](const httplib::Request& req, httplib::Response& res) {
            local.record(req);
            res.set_content(R"({"name":"echo","count":1})", "application/json");
        };
        local.server.Get("/api/echo", echo);
        local.server.Post("/api/echo", echo);
        local.server.Put("/api/echo", echo);
        local.server.Patch("/api/echo", echo);
        local.server.Delete("/api/echo", echo);
        // The number in the path becomes the status: /api/status/503 answers 503 with the text
        // "body-503".
        local.server.Get(R"(/api/status/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            local.record(req);
            res.status = std::stoi(req.matches[1]);
            // HTTP allows no body with a 204, so that status gets none.
            if (res.status != 204) res.set_content("body-" + std::string(req.matches[1]), "text/plain");
        });
        local.server.Get("/api/json", [this](const httplib::Request& req, httplib::Response& res) {
            local.record(req);
            // This header and the key "more" go beyond what Sample reads; the raw send() test
            // looks for them.
            res.set_header("X-Extra", "yes");
            res.set_content(R"({"name":"x","count":3,"more":true})", "application/json");
        });
        // Nothing is recorded here, so the redirect test finds the followed request as the last
        // entry.
        local.server.Get("/api/moved", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(local.url("/api/json"), 302);
        });
        local.server.Get("/api/null", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("null", "application/json");
        });
        local.server.Get("/api/badjson", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("{not json", "application/json");
        });
        local.server.Get("/api/wrongtype", [](const httplib::Request&, httplib::Response& res) {
            // Valid JSON with both types wrong: parsing succeeds and the conversion to Sample
            // fails.
            res.set_content(R"({"name":1,"count":"x"})", "application/json");
        });
        local.server.Get("/api/stall", [this](const httplib::Request& req, httplib::Response& res) {
            // Recorded before the wait, so that another thread can see the call is under way and
            // cancel it.
            local.record(req);
            local.holdUntilReleased();
            res.set_content("late", "text/plain");
        });
        // Started last, when all routes are in place.
        local.start();
    }

    // Makes a separate client on each call, based at /api, which is why the paths given to get()
    // leave that prefix out.
    Network::Service service(std::vector<std::shared_ptr<NetworkInterceptor>> interceptors = {},
                             std::shared_ptr<TokenProvidable> tokens = nullptr,
                             std::map<std::string, std::string> fixed = {}) {
        return Network::Service(ServerConfig(asURL(local.url("/api")), std::string("Wirehaul/0.10.1"),
                                             std::move(fixed), std::move(tokens)),
                                std::move(interceptors));
    }

    static TestRequest get(const std::string& path) {
        TestRequest request;
        request.path.value = path;
        return request;
    }

    // The handlers hold a pointer to the fixture, and the server belongs to that same fixture.
    LocalServer local;
};

// Returns a copy of the thrown error so that a test can check several of its properties. If
// nothing is thrown, the test is marked failed and a substitute comes back so the remaining checks
// can still run. Exceptions of another type pass through.
NetworkError captureNetworkError(const std::function<void()>& call) {
    try {
        call();
    } catch (const NetworkError& error) {
        return error;
    }
    ADD_FAILURE() << "no NetworkError thrown";
    return NetworkError::badServerResponse(HTTP::StatusCode::unknown, "none");
}

// Answers true every time and records what it was asked.
struct AlwaysRetry : NetworkInterceptor {
    std::vector<int> attempts;
    // Runs before the retry is granted, for example to renew a token; it may stay empty.
    std::function<void()> onRetry;
    bool retry(const URLRequest&, const NetworkError&, int attemptCount, const base::CancellationToken&) override {
        attempts.push_back(attemptCount);
        if (onRetry) onRetry();
        return true;
    }
};

}  // namespace

TEST_F(WirehaulNetworkServiceTest, JsonPostCarriesExactlyTheConfiguredHeadersAndBody) {
    auto tokens = std::make_shared<StaticTokenProvider>("secret-token");
    auto api = service({}, tokens, {{"apikey", "publishable"}});
    TestRequest request = get("echo");
    request.method = HTTP::Method::post;
    request.encodingValue = Request::Encoding::json;
    request.authorizationValue = Request::Authorization::bearer;
    request.queryValue = {{"grant_type", "refresh_token"}};
    request.bodyValue = nlohmann::json{{"refresh_token", "r1"}};

    Sample answer = api.request<Sample>(request);
    EXPECT_EQ(answer.name, "echo");

    auto seen = local.requests();
    // An assertion that stops the test, because the next line indexes the first entry.
    ASSERT_EQ(seen.size(), 1u);
    const auto& wire = seen[0];
    EXPECT_EQ(wire.method, "POST");
    EXPECT_EQ(wire.path, "/api/echo");
    EXPECT_EQ(wire.get_param_value("grant_type"), "refresh_token");
    EXPECT_EQ(wire.body, R"({"refresh_token":"r1"})");
    // Host goes out without a port.
    EXPECT_EQ(wire.get_header_value("Host"), "127.0.0.1");
    EXPECT_EQ(wire.get_header_value("User-Agent"), "Wirehaul/0.10.1");
    EXPECT_EQ(wire.get_header_value("Content-Type"), "application/json");
    EXPECT_EQ(wire.get_header_value("Accept"), "application/json");
    EXPECT_EQ(wire.get_header_value("Authorization"), "Bearer secret-token");
    EXPECT_EQ(wire.get_header_value("apikey"), "publishable");
    // The HTTP client must not add an Expect header of its own.
    EXPECT_FALSE(wire.has_header("Expect"));
}

TEST_F(WirehaulNetworkServiceTest, MethodsGoOnTheWireUpperCaseAndQueryValuesSurviveIntact) {
    auto api = service();
    const std::pair<HTTP::Method, const char*> methods[] = {{HTTP::Method::get, "GET"},
                                                            {HTTP::Method::post, "POST"},
                                                            {HTTP::Method::put, "PUT"},
                                                            {HTTP::Method::patch, "PATCH"},
                                                            {HTTP::Method::delete_, "DELETE"}};
    for (const auto& [method, token] : methods) {
        TestRequest request = get("echo");
        request.method = method;
        // The values contain characters that structure a query, so a missing escape would split or
        // change them. The two bytes C3 A4 are one UTF-8 character.
        request.queryValue = {{"q", "a b&c+d=e"}, {"u", "\xC3\xA4/?"}};
        api.data(request);
        // The call blocks until answered, so the last record belongs to this request.
        auto wire = local.requests().back();
        EXPECT_EQ(wire.method, token);
        EXPECT_EQ(wire.get_param_value("q"), "a b&c+d=e") << token;
        EXPECT_EQ(wire.get_param_value("u"), "\xC3\xA4/?") << token;
        EXPECT_EQ(wire.get_header_value("Content-Type"), "application/x-www-form-urlencoded") << token;
    }
    // Nothing to send: no Content-Type at all, POST included.
    for (auto method : {HTTP::Method::get, HTTP::Method::post}) {
        TestRequest bare = get("echo");
        bare.method = method;
        api.data(bare);
        EXPECT_FALSE(local.requests().back().has_header("Content-Type"));
        // The target includes any query, so even a lone "?" at the end would show.
        EXPECT_EQ(local.requests().back().target, "/api/echo");
    }
    // A form body arrives as form fields.
    TestRequest form = get("echo");
    form.method = HTTP::Method::post;
    form.encodingValue = Request::Encoding::body;
    form.parametersValue = {{"name", "a+b c"}, {"n", 2}};
    api.data(form);
    auto wire = local.requests().back();
    EXPECT_EQ(wire.get_param_value("name"), "a+b c");
    // The JSON number 2 arrives as text, like any form field.
    EXPECT_EQ(wire.get_param_value("n"), "2");
}

TEST_F(WirehaulNetworkServiceTest, OnlyTwoHundredToTwoTwentySixIsAccepted) {
    auto api = service();
    // 209 has no entry in the status table; it is accepted by range and reported as unknown.
    const std::pair<int, HTTP::StatusCode> accepted[] = {{200, HTTP::StatusCode::ok},
                                                         {201, HTTP::StatusCode::created},
                                                         {209, HTTP::StatusCode::unknown},
                                                         {226, HTTP::StatusCode::iMUsed}};
    for (const auto& [code, status] : accepted) {
        EXPECT_EQ(api.response(get("status/" + std::to_string(code))), status) << code;
        EXPECT_EQ(api.data(get("status/" + std::to_string(code))), "body-" + std::to_string(code));
    }
    // 227 is the first code past the accepted range. It and 599 have no table entry and map to
    // unknown, while the body still tells which code was sent.
    const std::pair<int, HTTP::StatusCode> rejected[] = {
        {227, HTTP::StatusCode::unknown},       {300, HTTP::StatusCode::multipleChoices},
        {400, HTTP::StatusCode::badRequest},    {401, HTTP::StatusCode::unauthorized},
        {404, HTTP::StatusCode::notFound},      {422, HTTP::StatusCode::unprocessableEntity},
        {429, HTTP::StatusCode::tooManyRequests}, {500, HTTP::StatusCode::internalServerError},
        {503, HTTP::StatusCode::serviceUnavailable}, {599, HTTP::StatusCode::unknown}};
    for (const auto& [code, status] : rejected) {
        auto error = captureNetworkError([&] { api.data(get("status/" + std::to_string(code))); });
        EXPECT_EQ(error.kind(), NetworkError::Case::badServerResponse) << code;
        EXPECT_EQ(error.statusCode(), status) << code;
        EXPECT_EQ(error.body(), "body-" + std::to_string(code)) << code;
        // The message uses the raw value of the mapped status, so 599 reads "-1" where 404 reads
        // "404".
        const std::string expected =
            "Server returned status code: " + std::to_string(status == HTTP::StatusCode::unknown ? -1 : code);
        EXPECT_EQ(std::string(error.what()), expected);
    }
}

TEST_F(WirehaulNetworkServiceTest, DecodingFailuresAndEmptyAnswers) {
    auto api = service();
    EXPECT_EQ(api.data(get("status/204")), "");
    EXPECT_EQ(api.response(get("status/204")), HTTP::StatusCode::noContent);
    // Three ways to fail give the same kind of error: an empty body, malformed JSON and JSON of
    // the wrong types.
    for (const char* path : {"status/204", "badjson", "wrongtype"}) {
        auto error = captureNetworkError([&] { api.request<Sample>(get(path)); });
        EXPECT_EQ(error.kind(), NetworkError::Case::decodingError) << path;
        // Only the prefix is compared, since the text after it depends on the cause.
        EXPECT_EQ(std::string(error.what()).rfind("Failed to decode data: ", 0), 0u) << path;
    }

    // An optional answer is empty for a JSON null.
    EXPECT_EQ(api.request<std::optional<std::string>>(get("null")), std::nullopt);
    EXPECT_EQ(api.request<std::optional<Sample>>(get("json"))->count, 3);

    Sample sample = api.request<Sample>(get("json"));
    EXPECT_EQ(sample.name, "x");
    EXPECT_EQ(sample.count, 3);
    auto typed = api.send<Sample>(get("json"));
    EXPECT_EQ(typed.body.count, 3);
    EXPECT_EQ(typed.statusCode, HTTP::StatusCode::ok);
    // Without a type the body stays raw text, so "more", which Sample drops, can still be read.
    auto raw = api.send(get("json"));
    EXPECT_EQ(nlohmann::json::parse(raw.body)["more"], true);
    // Checked first, because indexing a map with a missing name would add it.
    ASSERT_TRUE(raw.headers.count("X-Extra"));
    EXPECT_EQ(raw.headers["X-Extra"], "yes");
    EXPECT_EQ(raw.headers["Content-Type"], "application/json");
}

TEST_F(WirehaulNetworkServiceTest, RefusedConnectionAndSilentServerAreNetworkErrors) {
    std::string deadURL;
    {
        // A server is started and destroyed only to learn an address where nothing listens any
        // more. The block has to end before the first call, or the connection would not be
        // refused.
        LocalServer gone;
        gone.start();
        deadURL = gone.url("/api");
    }
    Network::Service dead(ServerConfig::basic(asURL(deadURL)));
    auto refused = captureNetworkError([&] { dead.data(get("echo")); });
    EXPECT_EQ(refused.kind(), NetworkError::Case::networkError);
    ASSERT_TRUE(refused.urlError());
    EXPECT_EQ(refused.urlError()->code(), URLError::Code::cannotConnectToHost);
    EXPECT_EQ(std::string(refused.what()), "Network error: Could not connect to the server.");

    auto api = service();
    TestRequest stall = get("stall");
    // The route holds its answer until released, so this limit of 0.3 seconds ends the call.
    stall.timeout = 0.3;
    auto timedOut = captureNetworkError([&] { api.data(stall); });
    ASSERT_TRUE(timedOut.urlError());
    EXPECT_EQ(timedOut.urlError()->code(), URLError::Code::timedOut);
    EXPECT_EQ(std::string(timedOut.what()), "Network error: The request timed out.");
}

TEST_F(WirehaulNetworkServiceTest, CancellingAStalledCallEndsItAtOnceWithoutRetry) {
    auto retry = std::make_shared<AlwaysRetry>();
    auto api = service({retry});
    base::CancellationToken token;
    std::thread canceller([&] {
        while (local.requestCount() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        token.cancel();
    });
    EXPECT_THROW(api.data(get("stall"), false, token), base::CancellationError);
    canceller.join();
    // AlwaysRetry notes every question it gets, so an empty list means a cancelled call is not
    // offered for retry.
    EXPECT_TRUE(retry->attempts.empty());
    EXPECT_FALSE(local.isReleased());  // ended by the cancel, not by the server
    // Already cancelled: nothing is sent.
    EXPECT_THROW(api.data(get("echo"), false, token), base::CancellationError);
}

TEST_F(WirehaulNetworkServiceTest, InterceptorLoopStopsAfterTwoRetriesAndRebuildsEachAttempt) {
    auto tokens = std::make_shared<StaticTokenProvider>("t0");
    auto retry = std::make_shared<AlwaysRetry>();
    int renewals = 0;
    // Each granted retry sets a new token, so the three attempts should carry t0, t1 and t2.
    retry->onRetry = [&] { tokens->setToken("t" + std::to_string(++renewals)); };
    auto api = service({retry}, tokens);
    TestRequest request = get("status/500");
    request.authorizationValue = Request::Authorization::bearer;
    auto error = captureNetworkError([&] { api.data(request); });
    EXPECT_EQ(error.statusCode(), HTTP::StatusCode::internalServerError);
    // The count starts at 0. After the second retry also fails, the interceptor is not asked
    // again, although it would say yes.
    EXPECT_EQ(retry->attempts, (std::vector<int>{0, 1}));
    auto seen = local.requests();
    ASSERT_EQ(seen.size(), 3u);
    // Different tokens on each send prove that the headers are built anew for each attempt, not
    // copied from the first.
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i].get_header_value("Authorization"), "Bearer t" + std::to_string(i));
}

TEST_F(WirehaulNetworkServiceTest, InterceptorAdaptAndRetryErrors) {
    // Overrides adapt alone, so the same object can serve first as a working and then as a failing
    // step.
    struct Adapter : NetworkInterceptor {
        bool fail = false;
        URLRequest adapt(URLRequest request, const base::CancellationToken&) override {
            if (fail) throw std::runtime_error("adapt failed");
            request.setValue("on", "X-Adapted");
            return request;
        }
    };
    struct Throwing : NetworkInterceptor {
        bool retry(const URLRequest&, const NetworkError&, int, const base::CancellationToken&) override {
            throw std::logic_error("own error");
        }
    };
    auto adapter = std::make_shared<Adapter>();
    // Throwing comes second and is still reached, so the retry that Adapter inherits does not end
    // the questioning.
    auto api = service({adapter, std::make_shared<Throwing>()});
    api.data(get("echo"));
    EXPECT_EQ(local.requests().back().get_header_value("X-Adapted"), "on");

    // An exception thrown by retry reaches the caller with its own type and takes the place of the
    // 503 error.
    EXPECT_THROW(api.data(get("status/503")), std::logic_error);

    adapter->fail = true;
    const auto before = local.requestCount();
    // A failure in adapt is wrapped as an encodingError with the original message at its end.
    // Throwing is not asked about it, or its logic_error would come out instead.
    auto error = captureNetworkError([&] { api.data(get("echo")); });
    EXPECT_EQ(error.kind(), NetworkError::Case::encodingError);
    EXPECT_EQ(std::string(error.what()), "Failed to encode data: adapt failed");
    // The unchanged count shows that the failure came before anything was sent.
    EXPECT_EQ(local.requestCount(), before);
}

namespace {
struct RecordedSleeps {
    std::vector<double> seconds;
    // The returned function points back to this object, which must outlive the policy that holds
    // it.
    RetryPolicy::Sleeper sleeper() {
        return [this](std::chrono::nanoseconds duration, const base::CancellationToken&) {
            seconds.push_back(std::chrono::duration<double>(duration).count());
        };
    }
};
}  // namespace

TEST_F(WirehaulNetworkServiceTest, RetryPolicyRetriesListedStatusesWithGrowingDelays) {
    struct Case {
        const char* name;
        std::string path;
        int maxRetryCount;
        std::size_t sends;
        std::vector<double> sleeps;
    };
    // The delay doubles with each retry, 0.35 and then 0.7 seconds. The 502 case allows five
    // retries, but the service stops after two, giving three sends and two sleeps. In each case
    // there is one more send than there are sleeps.
    const Case cases[] = {
        {"one retry of a 503", "status/503", 1, 2, {0.35}},
        {"service cap of two", "status/502", 5, 3, {0.35, 0.7}},
        {"401 is not listed", "status/401", 3, 1, {}},
        {"no retries allowed", "status/500", 0, 1, {}},
    };
    for (const auto& c : cases) {
        RecordedSleeps sleeps;
        auto policy = std::make_shared<RetryPolicy>(c.maxRetryCount, RetryPolicy::defaultRetryableStatusCodes(), true,
                                                    0.35, sleeps.sleeper());
        auto api = service({policy});
        // The server's count keeps growing over the loop, so each case is measured as a
        // difference.
        const auto before = local.requestCount();
        auto error = captureNetworkError([&] { api.data(get(c.path)); });
        EXPECT_EQ(error.kind(), NetworkError::Case::badServerResponse) << c.name;
        EXPECT_EQ(local.requestCount() - before, c.sends) << c.name;
        // Stops the test on a mismatch, since the loop below indexes both lists together.
        ASSERT_EQ(sleeps.seconds.size(), c.sleeps.size()) << c.name;
        // A tolerance is needed because the delay passes through whole nanoseconds on its way back
        // to a double.
        for (std::size_t i = 0; i < c.sleeps.size(); ++i) EXPECT_NEAR(sleeps.seconds[i], c.sleeps[i], 1e-9) << c.name;
    }
    // Decoding failures are never retried.
    RecordedSleeps sleeps;
    auto policy = std::make_shared<RetryPolicy>(3, RetryPolicy::defaultRetryableStatusCodes(), true, 0.1, sleeps.sleeper());
    auto api = service({policy});
    // The route answers 200 with text that does not parse, so the sending itself succeeded and
    // there is nothing for the policy to repeat.
    EXPECT_THROW(api.request<Sample>(get("badjson")), NetworkError);
    EXPECT_TRUE(sleeps.seconds.empty());
    // "unknown" is retried only when listed.
    RecordedSleeps unknownSleeps;
    // 599 maps to unknown, which this set lists. One retry is allowed, so a single sleep of the
    // base delay is expected.
    auto listed = std::make_shared<RetryPolicy>(1, std::unordered_set<HTTP::StatusCode>{HTTP::StatusCode::unknown},
                                                false, 1.0, unknownSleeps.sleeper());
    EXPECT_THROW(service({listed}).data(get("status/599")), NetworkError);
    EXPECT_EQ(unknownSleeps.seconds, std::vector<double>{1.0});
}

TEST_F(WirehaulNetworkServiceTest, RetryPolicyRetriesNetworkErrorsOnlyWhenAllowed) {
    std::string deadURL;
    {
        LocalServer gone;
        gone.start();
        deadURL = gone.url("/api");
    }
    // The final error is the same either way and no server is left to count requests, so the
    // recorded sleeps tell the two settings apart: 0.5 and 1.0 seconds, or none.
    for (bool allowed : {true, false}) {
        RecordedSleeps sleeps;
        auto policy = std::make_shared<RetryPolicy>(2, RetryPolicy::defaultRetryableStatusCodes(), allowed, 0.5,
                                                    sleeps.sleeper());
        Network::Service dead(ServerConfig::basic(asURL(deadURL)), {policy});
        auto error = captureNetworkError([&] { dead.data(get("echo")); });
        EXPECT_EQ(error.kind(), NetworkError::Case::networkError);
        EXPECT_EQ(sleeps.seconds, allowed ? (std::vector<double>{0.5, 1.0}) : std::vector<double>{});
    }
}

TEST_F(WirehaulNetworkServiceTest, CancelledRetryWaitReachesTheCallerUnchanged) {
    // The sleeper throws in place of waiting, as a real one does when the token is cancelled
    // during the wait.
    auto policy = std::make_shared<RetryPolicy>(
        2, RetryPolicy::defaultRetryableStatusCodes(), true, 0.35,
        [](std::chrono::nanoseconds, const base::CancellationToken&) { throw base::CancellationError(); });
    auto api = service({policy});
    // The error arrives as a CancellationError and not wrapped in a NetworkError; the single
    // recorded request shows that no second attempt followed.
    EXPECT_THROW(api.data(get("status/503")), base::CancellationError);
    EXPECT_EQ(local.requestCount(), 1u);
}

TEST(WirehaulRetryPolicyTest, RealSleepWakesOnCancellation) {
    // A cancel that lands before the sleep begins proves nothing, so the
    // round counts only when the sleep was under way: it then ended on the
    // cancel, long before its 30 s, and no sooner than the cancel came.
    bool wokenMidSleep = false;
    for (int round = 0; round < 20 && !wokenMidSleep; ++round) {
        base::CancellationToken token;
        const auto started = std::chrono::steady_clock::now();
        // Atomic because one thread writes it and another reads it.
        std::atomic<std::chrono::steady_clock::time_point> cancelled{};
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // The time is taken before the cancel, so a sleep woken by that cancel cannot end
            // earlier than the stored time.
            cancelled = std::chrono::steady_clock::now();
            token.cancel();
        });
        const auto entered = std::chrono::steady_clock::now();
        EXPECT_THROW(RetryPolicy::sleep(std::chrono::seconds(30), token), base::CancellationError);
        const auto ended = std::chrono::steady_clock::now();
        canceller.join();
        // Ten seconds leaves room for a slow machine and is still far below the 30 that an
        // uninterrupted sleep would take.
        EXPECT_LT(ended - started, std::chrono::seconds(10));
        // A sleep entered at 1 ms, cancelled at 50 and ended at 51 counts. One entered at 60 does
        // not, and another round is tried, up to 20 in all.
        wokenMidSleep = entered < cancelled.load() && ended >= cancelled.load();
    }
    EXPECT_TRUE(wokenMidSleep) << "the sleep never began before its cancel";
    EXPECT_NO_THROW(RetryPolicy::sleep(std::chrono::milliseconds(1), base::CancellationToken::none()));
}

TEST_F(WirehaulNetworkServiceTest, ConnectionsAreReusedAndCallsMayOverlapAcrossThreads) {
    auto api = service();
    api.data(get("echo"));
    api.data(get("echo"));
    auto seen = local.requests();
    ASSERT_EQ(seen.size(), 2u);
    // The same client port on both requests means that both used one connection.
    EXPECT_EQ(seen[0].remote_port, seen[1].remote_port);

    std::atomic<int> succeeded{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        // The threads share one service and capture locals by reference, so they have to be joined
        // before the test returns.
        threads.emplace_back([&] {
            for (int i = 0; i < 5; ++i) {
                if (api.request<Sample>(get("json")).count == 3) ++succeeded;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // Six threads with five calls each make 30; a lower number means that some answer was decoded
    // wrongly.
    EXPECT_EQ(succeeded.load(), 30);
}

TEST_F(WirehaulNetworkServiceTest, RedirectsAreFollowedToTheFinalAnswer) {
    auto api = service();
    EXPECT_EQ(api.request<Sample>(get("moved")).count, 3);
    // The caller gets the decoded target, and the last recorded request is the one made after the
    // redirect.
    EXPECT_EQ(local.requests().back().path, "/api/json");
}

}  // namespace network_service_tests
