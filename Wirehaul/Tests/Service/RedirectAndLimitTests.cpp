/*
 * Checks what a transfer does when a server redirects it, stalls it or sends too much. Local
 * servers answer with redirects and record the requests that land, so the redirect tests can check
 * both the client's result and what went over the wire. The redirect rules are tried first as a
 * pure decision through judgeRedirect, then in real transfers through CurlTransfer::perform and
 * Network::Service, and last from https down to http. The limit tests use routes that trickle or
 * send large bodies, and set a deadline or a maximum size per request.
 */
#include <wirehaul/HTTP/CurlTransfer.h>
#include <wirehaul/Extensions/StringExtensions.h>
#include <wirehaul/Requests/RequestConfig.h>
#include <wirehaul/Service/NetworkService.h>
#include "Support/LocalServer.h"
#include "Support/StaticTokenProvider.h"
#include "Support/TestRequests.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace redirect_and_limit_tests {

using namespace wirehaul;
using wirehaul::test::LocalServer;
using wirehaul::test::StaticTokenProvider;
using wirehaul::test::TestRequest;
using Policy = CurlTransfer::RedirectPolicy;
using Redirect = CurlTransfer::Redirect;

namespace {

// Runs the call and hands back its URLError, whether thrown bare or carried inside a NetworkError,
// so one helper serves both CurlTransfer and Network::Service. ADD_FAILURE does not stop the test,
// so a value must still be returned when nothing was thrown.
URLError captureURLError(const std::function<void()>& call) {
    try {
        call();
    } catch (const NetworkError& error) {
        // A NetworkError without a URLError does not return here: it leaves the handler and also
        // reaches the last ADD_FAILURE, so such a case logs two failures and yields Code::unknown.
        if (error.urlError()) return *error.urlError();
        ADD_FAILURE() << "a NetworkError without a URLError: " << error.what();
    } catch (const URLError& error) {
        return error;
    }
    ADD_FAILURE() << "no URLError thrown";
    return URLError(URLError::Code::unknown);
}

// `api` answers /api/hop/<status> with a redirect to `other`, which records
// whatever reaches it.
class WirehaulRedirectTest : public ::testing::Test {
protected:
    // Landing routes record their requests and hop routes do not, so requestCount() on either
    // server counts only arrivals at the end of a redirect.
    void SetUp() override {
        auto landing = [this](const httplib::Request& req, httplib::Response& res) {
            other.record(req);
            res.set_content(R"({"landed":true})", "application/json");
        };
        // Both methods need a route, since 307 and 308 keep a POST as it is. With only GET
        // registered, a leaked POST would get a 404 and go unrecorded, and the count of 0 would
        // prove nothing.
        other.server.Get("/landing", landing);
        other.server.Post("/landing", landing);
        other.start();

        auto sameLanding = [this](const httplib::Request& req, httplib::Response& res) {
            api.record(req);
            res.set_content(R"({"landed":true})", "application/json");
        };
        api.server.Get("/api/landing", sameLanding);
        api.server.Post("/api/landing", sameLanding);
        auto hop = [this](const httplib::Request& req, httplib::Response& res) {
            // matches[0] is the whole path, so the groups start at 1. For /api/hop/307/other the
            // status is 307 and the target is the landing on the other server. The pattern admits
            // only digits here, so stoi has a number to read.
            const int status = std::stoi(req.matches[1]);
            const bool elsewhere = req.matches[2] == "other";
            // The target is built while answering, by which time both servers have been started.
            res.set_redirect(elsewhere ? other.url("/landing") : api.url("/api/landing"), status);
        };
        api.server.Get(R"(/api/hop/(\d+)/(other|same))", hop);
        api.server.Post(R"(/api/hop/(\d+)/(other|same))", hop);
        api.start();
    }

    // A POST with a JSON body, a bearer token and the backend's key.
    URLRequest credentialed(const std::string& path) const {
        // The method is in lower case on purpose for what follows: the same-server test expects
        // "POST" on the wire after a 307 or 308. X-Custom-Auth is not a standard header, so
        // dropping only the well-known credential headers would not satisfy the cross-server test,
        // while Accept is expected to survive.
        URLRequest request;
        request.url = api.url(path);
        request.httpMethod = "post";
        request.httpBody = R"({"refresh_token":"r-secret"})";
        request.allHTTPHeaderFields = {{"Content-Type", "application/json"},
                                       {"apikey", "publishable-key"},
                                       {"Authorization", "Bearer a-secret"},
                                       {"X-Custom-Auth", "c-secret"},
                                       {"Accept", "application/json"}};
        request.timeoutInterval = 5;
        return request;
    }

    // GoogleTest builds a new fixture for each test, so both servers begin with no recorded
    // requests and the tests may compare counts with absolute numbers.
    LocalServer api;
    LocalServer other;
};

}  // namespace

// Needs no network: judgeRedirect gets the two URLs and a policy and returns the verdict, so
// unusual targets can be tried without a server for them.
TEST(WirehaulRedirectRules, OnlySameOriginIsFollowedWithCredentialsAndNeverToPlainHTTP) {
    struct Case {
        const char* from;
        const char* to;
        Redirect sameOrigin;
        Redirect anyOrigin;
    };
    // Each row gives the verdict under sameOrigin, then under anyOrigin. Scheme, host and port
    // must all agree to count as the same origin: the case of the host is ignored and :443 equals
    // the https default, but :8443 is another origin. A step from http up to https also changes
    // the origin, so it is followed only under anyOrigin and without credentials. A step from
    // https down to http is refused under both.
    const Case cases[] = {
        {"https://api.example.com/a", "https://api.example.com/b", Redirect::follow, Redirect::follow},
        {"https://API.example.com/a", "https://api.example.com:443/b", Redirect::follow, Redirect::follow},
        {"http://127.0.0.1:8080/a", "http://127.0.0.1:8080/b?x=1", Redirect::follow, Redirect::follow},
        {"https://api.example.com/a", "http://api.example.com/b", Redirect::refuse, Redirect::refuse},
        {"https://api.example.com/a", "http://cdn.example.net/b", Redirect::refuse, Redirect::refuse},
        {"https://api.example.com/a", "https://cdn.example.net/b", Redirect::refuse, Redirect::followWithoutCredentials},
        {"https://api.example.com/a", "https://api.example.com:8443/b", Redirect::refuse,
         Redirect::followWithoutCredentials},
        {"http://api.example.com/a", "https://api.example.com/b", Redirect::refuse, Redirect::followWithoutCredentials},
        {"https://api.example.com/a", "ftp://api.example.com/b", Redirect::refuse, Redirect::refuse},
        {"https://api.example.com/a", "not a url", Redirect::refuse, Redirect::refuse},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CurlTransfer::judgeRedirect(c.from, c.to, Policy::sameOrigin), c.sameOrigin) << c.from << " -> " << c.to;
        EXPECT_EQ(CurlTransfer::judgeRedirect(c.from, c.to, Policy::anyOrigin), c.anyOrigin) << c.from << " -> " << c.to;
    }
}

// The service is given no redirect policy, so this pins down its default. The request carries a
// bearer token, a key and a secret body, all of which would show up on the other server if a hop
// were followed.
TEST_F(WirehaulRedirectTest, ApiCallsRefuseRedirectsToAnotherServerAndDeliverNothingThere) {
    auto tokens = std::make_shared<StaticTokenProvider>("a-secret");
    Network::Service service(
        ServerConfig(asURL(api.url("/api")), std::string("Wirehaul/0.10.1"), {{"apikey", "publishable-key"}}, tokens));
    for (const char* status : {"301", "302", "303", "307", "308"}) {
        TestRequest request;
        // The path is relative to the service's base URL, which ends in /api, so "hop/301/other"
        // reaches the route /api/hop/301/other.
        request.path.value = std::string("hop/") + status + "/other";
        request.method = HTTP::Method::post;
        request.encodingValue = Request::Encoding::json;
        request.authorizationValue = Request::Authorization::bearer;
        request.bodyValue = nlohmann::json{{"refresh_token", "r-secret"}};
        const URLError error = captureURLError([&] { service.data(request); });
        EXPECT_EQ(error.code(), URLError::Code::redirectRefused) << status;
    }
    // Checked once after the loop, since one arrival from any of the five statuses would make it
    // nonzero. The error code alone would not show that nothing had been sent.
    EXPECT_EQ(other.requestCount(), 0u);
}

TEST_F(WirehaulRedirectTest, HopsToAnotherServerCarryNoCredentialAndNoBody) {
    CurlTransfer::Options options;
    // Hops to another server have to be allowed explicitly; the point here is what they still
    // carry once allowed.
    options.redirects = Policy::anyOrigin;
    for (const char* status : {"301", "302", "303", "307", "308"}) {
        auto result = CurlTransfer::perform(credentialed(std::string("/api/hop/") + status + "/other"), options,
                                            base::CancellationToken::none());
        EXPECT_EQ(result.response.statusCode, 200) << status;
        EXPECT_EQ(result.body, R"({"landed":true})") << status;
    }
    const auto seen = other.requests();
    // One landing per status. This is an ASSERT because with an empty list the loop below would
    // pass without checking anything.
    ASSERT_EQ(seen.size(), 5u);
    for (const auto& wire : seen) {
        // Holds for 307 and 308 too, although those statuses normally repeat the method and the
        // body. Across origins, dropping the body wins over keeping the method.
        EXPECT_EQ(wire.method, "GET");
        EXPECT_TRUE(wire.body.empty()) << wire.body;
        // credentialed() sets no Cookie, so that entry checks that the transfer does not add one
        // of its own.
        for (const char* secret : {"apikey", "Authorization", "X-Custom-Auth", "Cookie"}) {
            EXPECT_FALSE(wire.has_header(secret)) << secret;
        }
        EXPECT_EQ(wire.get_header_value("Accept"), "application/json");
    }
}

// Within one origin the credentials stay and the status decides the rest: after 301, 302 and 303
// the POST becomes a GET without a body, while 307 and 308 repeat the POST with it.
TEST_F(WirehaulRedirectTest, SameServerRedirectsKeepWhatTheStatusSays) {
    struct Case {
        const char* status;
        const char* method;
        bool keepsBody;
    };
    const Case cases[] = {
        {"301", "GET", false}, {"302", "GET", false}, {"303", "GET", false}, {"307", "POST", true}, {"308", "POST", true},
    };
    for (const auto& c : cases) {
        // The landings pile up over the loop, so each round compares with the count before it and
        // looks at the last entry. The second status starts with 1 and expects 2.
        const std::size_t before = api.requestCount();
        // Default options are enough here, because the landing shares the origin of the request.
        auto result = CurlTransfer::perform(credentialed(std::string("/api/hop/") + c.status + "/same"), {},
                                            base::CancellationToken::none());
        EXPECT_EQ(result.response.statusCode, 200) << c.status;
        const auto seen = api.requests();
        ASSERT_EQ(seen.size(), before + 1) << c.status;
        const auto& wire = seen.back();
        EXPECT_EQ(wire.method, c.method) << c.status;
        // Compares two booleans: for 303 the body must be empty (true == !false), for 307 it must
        // not be (false == !true).
        EXPECT_EQ(wire.body.empty(), !c.keepsBody) << c.status;
        EXPECT_EQ(wire.get_header_value("apikey"), "publishable-key") << c.status;
    }
    EXPECT_EQ(other.requestCount(), 0u);
}

TEST_F(WirehaulRedirectTest, ARedirectLoopEndsWithTooManyRedirects) {
    // The route redirects to itself on the same origin, so the policy has no ground to refuse and
    // only the limit on the number of hops can end the transfer.
    api.server.Get("/api/loop", [this](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(api.url("/api/loop"), 302);
    });
    URLRequest request;
    request.url = api.url("/api/loop");
    const URLError error = captureURLError([&] { CurlTransfer::perform(request, {}, base::CancellationToken::none()); });
    EXPECT_EQ(error.code(), URLError::Code::httpTooManyRedirects);
}

// Over real TLS: an https server that trusts only its own certificate sends a
// credentialed call on to plain http. Nothing may travel in the clear.
TEST(WirehaulTLSRedirectTest, AnHttpsCallRefusesToGoOnOverPlainHTTPAndSendsNothingThere) {
    // One certificate plays both parts: the secure server presents it, and the client gets its PEM
    // as the trusted one.
    const wirehaul::test::SelfSignedCertificate certificate;
    LocalServer plain;
    // The plain server records GET as well as POST, so a hop is noticed whether or not the
    // redirect changed the method.
    plain.server.Post("/landing", [&plain](const httplib::Request& req, httplib::Response& res) {
        plain.record(req);
        res.set_content("{}", "application/json");
    });
    plain.server.Get("/landing", [&plain](const httplib::Request& req, httplib::Response& res) {
        plain.record(req);
        res.set_content("{}", "application/json");
    });
    plain.start();
    LocalServer secure(certificate);
    secure.server.Post("/api/ok", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"ok":true})", "application/json");
    });
    for (int status : {301, 302, 303, 307, 308}) {
        // The status is captured by value because the handler runs long after this loop variable
        // is gone. The plain server may be captured by reference, as it lives until the end of the
        // test.
        auto down = [&plain, status](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(plain.url("/landing"), status);
        };
        secure.server.Post("/api/down/" + std::to_string(status), down);
    }
    secure.start();

    URLRequest request;
    request.httpMethod = "post";
    request.httpBody = R"({"refresh_token":"r-secret"})";
    request.allHTTPHeaderFields = {{"Content-Type", "application/json"},
                                   {"apikey", "publishable-key"},
                                   {"Authorization", "Bearer a-secret"}};
    request.timeoutInterval = 5;
    CurlTransfer::Options trusting;
    trusting.trustedCertificatesPEM = certificate.pem();

    // The TLS path itself works, and only because the certificate is trusted.
    request.url = secure.url("/api/ok");
    EXPECT_EQ(CurlTransfer::perform(request, trusting, base::CancellationToken::none()).response.statusCode, 200);
    // The same call with default options has to fail, or the captured error would be missing. The
    // code must not be redirectRefused, since /api/ok does not redirect, so a refusal seen below
    // cannot be mistaken for a certificate error.
    EXPECT_NE(captureURLError([&] { CurlTransfer::perform(request, {}, base::CancellationToken::none()); }).code(),
              URLError::Code::redirectRefused);

    // Even anyOrigin must refuse the step from https to http. Two policies times five statuses
    // make ten refused calls, and the plain server must have seen none of them.
    for (auto policy : {Policy::sameOrigin, Policy::anyOrigin}) {
        trusting.redirects = policy;
        for (int status : {301, 302, 303, 307, 308}) {
            request.url = secure.url("/api/down/" + std::to_string(status));
            const URLError error =
                captureURLError([&] { CurlTransfer::perform(request, trusting, base::CancellationToken::none()); });
            EXPECT_EQ(error.code(), URLError::Code::redirectRefused) << status;
        }
    }
    EXPECT_EQ(plain.requestCount(), 0u);
}

namespace {

// Offers answers that are too slow, too large with a known length, too large without one, and just
// small enough, so each limit can be met from both sides.
class WirehaulLimitTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One byte every 50 ms for up to 8 s: never idle, never done.
        local.server.Get("/api/trickle", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [this](size_t offset, httplib::DataSink& sink) {
                // offset counts the bytes already sent, so 160 bytes at 50 ms each give the 8 s.
                // Checking isReleased() lets a test end the answer sooner.
                if (offset >= 160 || local.isReleased()) {
                    sink.done();
                    return true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                sink.write("x", 1);
                return true;
            });
        });
        // The length is known up front and goes out as Content-Length, so a client can refuse this
        // body from the header alone.
        local.server.Get("/api/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(64 * 1024, 'b'), "text/plain");
        });
        // A chunked answer announces no length, so the limit can only be noticed while the data
        // comes in. It takes 16 writes of 4096 bytes to reach 64 KiB.
        local.server.Get("/api/bigchunked", [](const httplib::Request&, httplib::Response& res) {
            // The provider is called after this handler has returned, so the counter is shared and
            // kept alive by the lambda rather than being a local variable.
            auto sent = std::make_shared<std::size_t>(0);
            res.set_chunked_content_provider("text/plain", [sent](size_t, httplib::DataSink& sink) {
                if (*sent >= 64 * 1024) {
                    sink.done();
                    return true;
                }
                sink.write(std::string(4096, 'c').data(), 4096);
                *sent += 4096;
                return true;
            });
        });
        local.server.Get("/api/small", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(1000, 's'), "text/plain");
        });
        local.start();
    }

    TestRequest get(const std::string& path) const {
        TestRequest request;
        request.path.value = path;
        return request;
    }

    LocalServer local;
};

// Lets a test set the two limits as plain fields, which the overrides then report. 32u << 20 is 32
// MiB; a test changes only the limit it is about.
struct LimitedRequest : TestRequest {
    double deadline = 120;
    std::size_t maxSize = 32u << 20;
    double deadlineInterval() const override { return deadline; }
    std::size_t maxResponseSize() const override { return maxSize; }
};

}  // namespace

TEST_F(WirehaulLimitTest, ATricklingServerFailsAtTheDeadline) {
    Network::Service service(ServerConfig::basic(asURL(local.url("/api"))));
    LimitedRequest request;
    request.path.value = "trickle";
    // The timeout is far above the deadline, so a failure after about 1 s can only come from the
    // deadline. A byte every 50 ms also keeps the connection from looking idle.
    request.timeout = 30;
    request.deadline = 1;
    const auto started = std::chrono::steady_clock::now();
    const URLError error = captureURLError([&] { service.data(request); });
    const auto took = std::chrono::steady_clock::now() - started;
    // The elapsed time is taken before this, so it covers the call alone. Releasing makes the
    // provider stop at its next turn instead of running out its 8 s.
    local.release();
    EXPECT_EQ(error.code(), URLError::Code::timedOut);
    EXPECT_EQ(std::string(error.what()), "The request timed out.");
    // Well before the server would have finished.
    EXPECT_LT(took, std::chrono::seconds(5));
}

// The limit must hold for both ways of sending a body, and with the same error and message, so
// callers need not care which one the server used.
TEST_F(WirehaulLimitTest, AnAnswerOverTheSizeLimitFailsWithAClearError) {
    Network::Service service(ServerConfig::basic(asURL(local.url("/api"))));
    for (const char* path : {"big", "bigchunked"}) {
        LimitedRequest request;
        request.path.value = path;
        request.maxSize = 16 * 1024;
        const URLError error = captureURLError([&] { service.data(request); });
        EXPECT_EQ(error.code(), URLError::Code::dataLengthExceedsMaximum) << path;
        EXPECT_EQ(std::string(error.what()), "The server's answer is larger than allowed.") << path;
    }
    LimitedRequest small;
    small.path.value = "small";
    // The limit is inclusive: an answer of exactly 1000 bytes passes with maxSize 1000.
    small.maxSize = 1000;
    EXPECT_EQ(service.data(small).size(), 1000u);
}

TEST_F(WirehaulLimitTest, ApiRequestsHaveADeadlineAndASizeLimitByDefault) {
    const TestRequest request = get("small");
    // Builds the request without sending it. Only values above 0 are asked for, so the defaults
    // may be changed without touching this test, but not dropped to 0.
    const URLRequest built = makeURLRequest({request, ServerConfig::basic(asURL(local.url("/api")))});
    EXPECT_GT(built.deadlineInterval, 0);
    EXPECT_GT(built.maxBodySize, 0u);
}

}  // namespace redirect_and_limit_tests
