/*
 * Builds the backend service through its factory and checks what reaches a local stub server. A
 * request goes from the service through an interceptor, which records the time limits that never
 * appear on the wire, and then to the stub, which records path, body and headers. The remaining
 * tests cover a session without tokens and addresses for which the factory returns null.
 */
#include "Core/Services/Backend/OstrelServiceFactory.h"

#include "Core/Services/Backend/OstrelRequest.h"
#include "Support/LanguageModelBackendStub.h"

#include <gtest/gtest.h>

#include <mutex>

namespace ostrel_service_factory_tests {

using namespace nemora;
using nemora::testing::LanguageModelBackendStub;

namespace {

// Records each request as the transport gets it.
class RecordingInterceptor final : public wirehaul::NetworkInterceptor {
public:
    // The copy is stored under the lock and the request is handed on unchanged, so recording has
    // no effect on what is sent.
    wirehaul::URLRequest adapt(wirehaul::URLRequest request, const ::base::CancellationToken&) override {
        std::lock_guard lock(mutex);
        sent.push_back(request);
        return request;
    }
    // Guards sent; the test takes the same lock before reading it.
    std::mutex mutex;
    std::vector<wirehaul::URLRequest> sent;
};

class OstrelServiceFactoryTest : public ::testing::Test {
protected:
    LanguageModelBackendStub backend;
    // Shared, because the test still reads the recorder after passing it to the service.
    std::shared_ptr<RecordingInterceptor> recorder = std::make_shared<RecordingInterceptor>();
};

TEST_F(OstrelServiceFactoryTest, BothRequestsCarryTheBackendsPathBodyHeadersAndTimeOuts) {
    auto service = OstrelServiceFactory::makeFunctionService(backend.session(QString("access-1")), {recorder},
                                                             backend.config());
    ASSERT_TRUE(service);

    struct Case {
        OstrelRequest request;
        const char* path;
        nlohmann::json body;
        double timeout;
    };
    // Each row pairs a request with its own limit: 30 for a commit message and 180 for resolving
    // conflicts.
    const Case cases[] = {
        {OstrelRequest::generateCommitMessage({"Write well.", "<diff>\n+x\n</diff>"}), "/v1/generate-commit-message",
         {{"system", "Write well."}, {"prompt", "<diff>\n+x\n</diff>"}}, 30},
        {OstrelRequest::resolveConflicts({"Resolve.", "<conflict>", {1, 2, 3}}), "/v1/resolve-conflicts",
         {{"system", "Resolve."}, {"prompt", "<conflict>"}, {"conflictNumbers", {1, 2, 3}}}, 180},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.path);
        service->data(c.request);

        // The stub keeps requests from earlier rounds, so index i belongs to case i. If nothing
        // arrived, at() throws and the test fails instead of reading past the end.
        const httplib::Request received = backend.stub.requests().at(i);
        EXPECT_EQ(received.method, "POST");
        EXPECT_EQ(received.path, c.path);
        // Comparing parsed JSON keeps key order and spacing out of the check.
        EXPECT_EQ(nlohmann::json::parse(received.body), c.body);
        EXPECT_EQ(received.get_header_value("Authorization"), "Bearer access-1");
        EXPECT_EQ(received.get_header_value("apikey"), backend.publishableKey);
        EXPECT_EQ(received.get_header_value("User-Agent"), "Wirehaul/0.10.1");
        EXPECT_EQ(received.get_header_value("Content-Type"), "application/json");
        EXPECT_EQ(received.get_header_value("Accept"), "application/json");
        EXPECT_EQ(received.get_header_value("Host"), "127.0.0.1");

        std::lock_guard lock(recorder->mutex);
        // One call must pass the interceptor exactly once: after the second case the size is 2.
        // The assertion also protects the indexing below.
        ASSERT_EQ(recorder->sent.size(), i + 1);
        EXPECT_EQ(recorder->sent[i].timeoutInterval, c.timeout);
        // The whole call may last as long as the time-out, never less.
        EXPECT_EQ(recorder->sent[i].deadlineInterval, c.timeout);
    }
}

TEST_F(OstrelServiceFactoryTest, WithoutAnAccessTokenNoAuthorizationIsSent) {
    // Both the access token and the refresh token are absent. The request is still sent and still
    // carries the apikey header.
    auto service = OstrelServiceFactory::makeFunctionService(backend.session(std::nullopt, std::nullopt), {},
                                                             backend.config());
    service->data(OstrelRequest::generateCommitMessage({"s", "p"}));
    ASSERT_EQ(backend.stub.requestCount(), 1u);
    EXPECT_FALSE(backend.stub.requests()[0].has_header("Authorization"));
    EXPECT_EQ(backend.stub.requests()[0].get_header_value("apikey"), backend.publishableKey);
}

TEST_F(OstrelServiceFactoryTest, NothingIsBuiltWithoutAUsableBackendAddress) {
    for (const char* address : {"", "http://models.example.org", "not an address"}) {
        SCOPED_TRACE(address);
        // The address is written before config() is called again for this round, so each
        // configuration is made after its own address is in place.
        backend.defaults->setString(APIConfig::languageModelBackendURLKey, address);
        EXPECT_EQ(OstrelServiceFactory::makeFunctionService(nullptr, {}, backend.config()), nullptr);
    }
}

}  // namespace

}  // namespace ostrel_service_factory_tests
