/*
 * Checks which headers a ServerConfig produces for a request and which source wins when several
 * set the same name. The URL gives Host and the request gives Content-Type; fixed headers replace
 * both Content-Type and User-Agent. A token from the provider replaces even a fixed Authorization,
 * provided the request asks for one. The tests call header() directly, so nothing is sent.
 */
#include <wirehaul/ServerConfig/ServerConfig.h>

#include <wirehaul/Extensions/StringExtensions.h>
#include <wirehaul/Requests/Package.h>
#include "Support/StaticTokenProvider.h"
#include "Support/TestRequests.h"

#include <gtest/gtest.h>

namespace server_config_tests {

using namespace wirehaul;
using wirehaul::test::StaticTokenProvider;
using wirehaul::test::TestRequest;

TEST(WirehaulServerConfigTest, BasicConfigSendsHostAndUserAgentOnly) {
    auto config = ServerConfig::basic(asURL("https://api.example.com:8443/v1"));
    TestRequest request;
    // The port 8443 is in the URL but not in the expected Host value.
    HTTP::Headers expected{{"Host", "api.example.com"}, {"User-Agent", "Wirehaul/0.10.1"}};
    // The whole map is compared, so an extra header would fail too.
    EXPECT_EQ(config.header(request), expected);
    request.contentTypeValue = "text/plain";
    expected["Content-Type"] = "text/plain";
    EXPECT_EQ(config.header(request), expected);
    EXPECT_EQ(std::string(Package::description), "Wirehaul/0.10.1");
}

TEST(WirehaulServerConfigTest, FixedHeadersOverrideAndTheTokenDecidesAuthorization) {
    struct Case {
        const char* name;
        std::optional<std::string> token;
        Request::Authorization kind;
        std::string expectedAuthorization;
    };
    // The fixed Authorization survives in two cases: the request wants none, or the provider has
    // no token. For basic the token is already encoded, "u:p" giving "dTpw", and only the scheme
    // word is put in front.
    const Case cases[] = {
        {"bearer with token", "tok", Request::Authorization::bearer, "Bearer tok"},
        {"basic with token", basicAuthentication("u", "p"), Request::Authorization::basic, "Basic dTpw"},
        {"none keeps the fixed value", "tok", Request::Authorization::none, "Fixed"},
        {"missing token keeps the fixed value", std::nullopt, Request::Authorization::bearer, "Fixed"},
    };
    for (const auto& c : cases) {
        auto provider = std::make_shared<StaticTokenProvider>(c.token);
        // The fixed set repeats names that the config or the request also supplies, so each clash
        // shows its winner.
        ServerConfig config(asURL("http://h.example/"), std::string("Agent"),
                            {{"User-Agent", "Fixed agent"}, {"apikey", "k"}, {"Authorization", "Fixed"},
                             {"Content-Type", "fixed/type"}},
                            provider);
        TestRequest request;
        request.authorizationValue = c.kind;
        request.contentTypeValue = "request/type";
        auto headers = config.header(request);
        EXPECT_EQ(headers["Authorization"], c.expectedAuthorization) << c.name;
        EXPECT_EQ(headers["User-Agent"], "Fixed agent") << c.name;
        EXPECT_EQ(headers["Content-Type"], "fixed/type") << c.name;
        EXPECT_EQ(headers["apikey"], "k") << c.name;
        EXPECT_EQ(headers["Host"], "h.example") << c.name;
        // Four fixed names plus Host make five. Overriding replaces an entry and adds no second
        // one.
        EXPECT_EQ(headers.size(), 5u) << c.name;
    }
}

TEST(WirehaulServerConfigTest, MissingTokenSendsNoAuthorization) {
    auto provider = std::make_shared<StaticTokenProvider>();
    auto config = ServerConfig::authenticated(asURL("http://h.example"), provider);
    TestRequest request;
    request.authorizationValue = Request::Authorization::bearer;
    // The header is absent altogether, not present with an empty value.
    EXPECT_EQ(config.header(request).count("Authorization"), 0u);
    // The provider is asked on each header() call, so a new token shows up without building the
    // config again.
    provider->setToken("fresh");
    EXPECT_EQ(config.header(request)["Authorization"], "Bearer fresh");
    provider->reset();
    EXPECT_EQ(config.header(request).count("Authorization"), 0u);
}

}  // namespace server_config_tests
