/*
 * Turns TestRequest values into URLRequests through build() and checks the URL, headers and body
 * without touching the network. The first test covers how the endpoint path joins the base URL.
 * The others go through the encodings: query puts everything in the URL, json and body fill the
 * HTTP body, and multipart sends a prepared form with its own content type.
 */
#include <wirehaul/Requests/RequestConfig.h>

#include <wirehaul/Extensions/StringExtensions.h>
#include <wirehaul/Extensions/URLExtensions.h>
#include <wirehaul/Requests/EncodingError.h>
#include "Support/TestRequests.h"

#include <gtest/gtest.h>

namespace request_config_tests {

using namespace wirehaul;
using wirehaul::test::TestRequest;

namespace {
URLRequest build(const TestRequest& request, const std::string& base = "http://h.example/api/v4") {
    // Kept in a static so the config stays alive after build() returns; the next call replaces it.
    static std::optional<ServerConfig> config;
    config.emplace(ServerConfig::basic(asURL(base)));
    return configure(request, *config, nullptr);
}
}  // namespace

TEST(WirehaulRequestConfigTest, EndpointPathIsAppendedToTheBasePath) {
    TestRequest request;
    request.path.value = "user";
    EXPECT_EQ(build(request).url, "http://h.example/api/v4/user");
    // Base and path are joined by exactly one slash, whether the base ends in one, ends without
    // one or has no path at all.
    EXPECT_EQ(build(request, "http://h.example/api/v4/").url, "http://h.example/api/v4/user");
    EXPECT_EQ(build(request, "http://h.example").url, "http://h.example/user");
    request.path.value = "user/repos";
    EXPECT_EQ(build(request, "https://h.example/auth/v1").url, "https://h.example/auth/v1/user/repos");
    // A slash inside the path stays a separator, while a space is escaped.
    request.path.value = "a b";
    EXPECT_EQ(build(request, "http://h.example").url, "http://h.example/a%20b");
}

TEST(WirehaulRequestConfigTest, EmptyQueryEncodingAddsNothing) {
    TestRequest request;
    request.timeout = 12.5;
    request.method = HTTP::Method::delete_;
    URLRequest built = build(request);
    // The test sets no path; "echo" is what TestRequest starts with.
    EXPECT_EQ(built.url, "http://h.example/api/v4/echo");
    EXPECT_EQ(built.httpMethod, "delete");
    EXPECT_EQ(built.timeoutInterval, 12.5);
    EXPECT_FALSE(built.value("Content-Type"));
    EXPECT_FALSE(built.httpBody);
}

TEST(WirehaulRequestConfigTest, QueryEncodingPutsQueryThenParametersInTheURL) {
    TestRequest request;
    request.queryValue = {{"q", "a b&c+d"}};
    // Values are written as plain text: 5 becomes "5", true becomes "true", and the string "x"
    // loses its JSON quotes.
    request.parametersValue = {{"n", 5}, {"flag", true}, {"s", "x"}};
    URLRequest built = build(request);
    auto url = asURL(built.url);
    ASSERT_TRUE(url.query());
    // rfind with position 0 tests for a prefix, so the query item has to come first and the
    // trailing "&" shows that parameters follow it.
    EXPECT_EQ(url.query()->rfind("q=a%20b%26c%2Bd&", 0), 0u) << *url.query();
    // Comparing the decoded map leaves the order of the parameters open.
    EXPECT_EQ(queryParameters(url),
              (std::map<std::string, std::string>{{"q", "a b&c+d"}, {"n", "5"}, {"flag", "true"}, {"s", "x"}}));
    EXPECT_EQ(built.value("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_FALSE(built.httpBody);
}

TEST(WirehaulRequestConfigTest, JsonEncodingReplacesContentTypeAndPrefersTheBody) {
    TestRequest request;
    request.method = HTTP::Method::post;
    request.encodingValue = Request::Encoding::json;
    request.queryValue = {{"grant_type", "refresh_token"}};
    // Set alongside a body to show that the body wins: this key must not turn up in httpBody.
    request.parametersValue = {{"ignored", 1}};
    request.bodyValue = nlohmann::json{{"refresh_token", "r"}};
    URLRequest built = build(request);
    // Query items still go into the URL when the body is JSON.
    EXPECT_EQ(built.url, "http://h.example/api/v4/echo?grant_type=refresh_token");
    EXPECT_EQ(built.value("Content-Type"), "application/json");
    EXPECT_EQ(built.value("Accept"), "application/json");
    EXPECT_EQ(built.httpBody, R"({"refresh_token":"r"})");

    request.bodyValue.reset();
    request.parametersValue = {{"name", "repo"}, {"private", true}};
    // With the body gone the parameters become the JSON object. Parsing before comparing makes the
    // key order irrelevant.
    EXPECT_EQ(nlohmann::json::parse(*build(request).httpBody), (nlohmann::json{{"name", "repo"}, {"private", true}}));

    // No body and no parameters: nothing is set at all.
    TestRequest bare;
    bare.encodingValue = Request::Encoding::json;
    URLRequest plain = build(bare);
    EXPECT_FALSE(plain.httpBody);
    EXPECT_FALSE(plain.value("Content-Type"));
    EXPECT_FALSE(plain.value("Accept"));
}

TEST(WirehaulRequestConfigTest, BodyEncodingFormEncodesParameters) {
    TestRequest request;
    request.method = HTTP::Method::post;
    request.encodingValue = Request::Encoding::body;
    // Names are escaped as well as values, so the "=" in "a=b" becomes %3D and cannot be taken for
    // the separator.
    request.parametersValue = {{"a=b", "c&d+e f"}, {"n", 1.5}};
    // A content type set by the request is kept; once it is reset, the form type takes its place.
    request.contentTypeValue = "text/custom";
    URLRequest built = build(request);
    EXPECT_EQ(built.httpBody, "a%3Db=c%26d%2Be%20f&n=1.5");
    EXPECT_EQ(built.value("Content-Type"), "text/custom");
    request.contentTypeValue.reset();
    EXPECT_EQ(build(request).value("Content-Type"), "application/x-www-form-urlencoded");
}

TEST(WirehaulRequestConfigTest, MultipartEncodingSendsTheFormWithItsContentType) {
    TestRequest request;
    request.method = HTTP::Method::post;
    request.encodingValue = Request::Encoding::multipart;
    MultipartFormData form("BOUNDARY");
    form.append("v", "k");
    request.multipartValue = form;
    // Present only to show that a multipart request leaves the JSON body out.
    request.bodyValue = nlohmann::json{{"not", "sent"}};
    URLRequest built = build(request);
    EXPECT_EQ(built.httpBody, form.encode());
    EXPECT_EQ(built.value("Content-Type"), "multipart/form-data; boundary=BOUNDARY");

    request.multipartValue.reset();
    // bodyValue is still set here, so a missing form does not fall back to JSON.
    EXPECT_FALSE(build(request).httpBody);
}

TEST(WirehaulRequestConfigTest, UnencodableBodyFailsTheBuildEvenWhenNotSent) {
    TestRequest request;
    request.encodingValue = Request::Encoding::query;
    // A lone 0xFF byte is not valid UTF-8, so serialising this value throws. Query encoding would
    // not send the body, yet the build still fails, and with the JSON library's own exception.
    request.bodyValue = nlohmann::json(std::string("\xff"));
    EXPECT_THROW(build(request), nlohmann::json::type_error);
}

}  // namespace request_config_tests
