/*
 * Writes through a NetworkLogger into a string stream and examines the text it leaves. The helper
 * logged() runs a callback on a fresh logger and cuts off the first line, because that line
 * carries the current time. isDatedLine() checks the shape of that line, while the rest is
 * compared exactly or searched for pieces. The last test sends a real request through
 * Network::Service to a local server and searches the log the service wrote.
 */
#include <wirehaul/Logger/NetworkLogger.h>

#include <wirehaul/Extensions/StringExtensions.h>
#include <wirehaul/Service/NetworkService.h>
#include "Support/LocalServer.h"
#include "Support/StaticTokenProvider.h"
#include "Support/TestRequests.h"

#include <gtest/gtest.h>

#include <sstream>

namespace network_logger_tests {

using namespace wirehaul;

namespace {
// The default body is an empty optional, meaning no body at all, which differs from passing an
// empty string.
URLRequest requestFor(const std::string& url, HTTP::Headers headers = {}, std::optional<std::string> body = {}) {
    URLRequest request;
    request.url = url;
    // Lower case here is why the expected output starts with "get /p".
    request.httpMethod = "get";
    request.allHTTPHeaderFields = std::move(headers);
    request.httpBody = std::move(body);
    return request;
}

// Splits the output into the dated first line and the rest.
std::pair<std::string, std::string> logged(const std::function<void(NetworkLogger&)>& write) {
    // Declared before the logger, so the stream outlives the object that writes to it.
    std::ostringstream out;
    NetworkLogger logger(out);
    write(logger);
    std::string text = out.str();
    auto newline = text.find('\n');
    // Without a newline the whole text counts as the first line, so a logger that wrote nothing
    // yields two empty strings.
    if (newline == std::string::npos) return {text, ""};
    return {text.substr(0, newline), text.substr(newline + 1)};
}

// "<prefix> @ 2026-12-13 19:17:50 +0000"
bool isDatedLine(const std::string& line, const std::string& prefix) {
    // Each "d" stands for one digit; every other character has to match literally.
    const std::string shape = " @ dddd-dd-dd dd:dd:dd +0000";
    // The length check comes before the loop, which can then index line without running past its
    // end. Sizes are in bytes, so the emoji in a prefix count the same on both sides.
    if (line.rfind(prefix, 0) != 0 || line.size() != prefix.size() + shape.size()) return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        char c = line[prefix.size() + i];
        // The cast is needed because isdigit is undefined for negative char values.
        if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(c)) : c != shape[i]) return false;
    }
    return true;
}
}  // namespace

TEST(WirehaulNetworkLoggerTest, BareGetPrintsEmptySections) {
    auto [first, rest] = logged([](NetworkLogger& l) { l.logRequest(requestFor("http://h.example/p")); });
    EXPECT_TRUE(isDatedLine(first, "\u26A1\uFE0F Outgoing request to h.example")) << first;
    EXPECT_EQ(rest, "get /p\nHeader: {}\nBody: {}\nParameters: {}\n\n\n\n");
}

TEST(WirehaulNetworkLoggerTest, QueryPiecesHeadersAndJsonBody) {
    auto [first, rest] = logged([](NetworkLogger& l) {
        l.logRequest(requestFor("http://h.example/p?a=1&&b=x%20y", {{"Accept", "application/json"}},
                                R"({"name":"x","n":2})"));
    });
    // The empty piece between the two ampersands stays in the path line but gets no row under
    // Parameters, and "x%20y" is printed still encoded. Body rows are sorted by key, so "n" comes
    // before "name" although the body has them the other way round.
    EXPECT_EQ(rest,
              "get /p?a=1&&b=x%20y\n"
              "Header: {\n\tAccept: application/json\n}\n\n"
              "Body: {\n\t(\"n\", 2)\n\t(\"name\", \"x\")\n}\n"
              "Parameters: {\n\ta=1\n\tb=x%20y\n}\n\n\n\n");

    // Only a JSON object is listed by key; an array, text that does not parse and an empty body
    // all print the empty section.
    for (const char* body : {"[1,2]", "not json", ""}) {
        auto [head, text] = logged([&](NetworkLogger& l) { l.logRequest(requestFor("http://h.example/p", {}, body)); });
        EXPECT_NE(text.find("Body: {}\n"), std::string::npos) << body;
    }
}

TEST(WirehaulNetworkLoggerTest, SecretsAreRedactedEverywhere) {
    auto [first, rest] = logged([](NetworkLogger& l) {
        // Names decide what is hidden, not values: "refresh_token" is printed as the value of
        // grant_type, while the value of access_token is replaced.
        l.logRequest(requestFor("http://h.example/token?grant_type=refresh_token&access_token=QUERYSECRET",
                                {{"Authorization", "Bearer HEADERSECRET"}, {"apikey", "KEYSECRET"}},
                                R"({"refresh_token":"BODYSECRET","nested":{"password":"PW"},"kind":"x"})"));
        URLResponse response{"http://h.example/token", 200, {{"Content-Type", "application/json"}}};
        l.logResponse(R"({"access_token":"ANSWERSECRET","expires_in":3600})", response, true);
    });
    // Joined again so that a secret in the dated line would be found as well.
    const std::string all = first + rest;
    for (const char* secret : {"QUERYSECRET", "HEADERSECRET", "KEYSECRET", "BODYSECRET", "PW", "ANSWERSECRET"})
        EXPECT_EQ(all.find(secret), std::string::npos) << secret << " leaked:\n" << all;
    // The scheme word stays readable and only the credential after it is replaced; an apikey value
    // is replaced whole.
    EXPECT_NE(all.find("\tAuthorization: Bearer <redacted>\n"), std::string::npos);
    EXPECT_NE(all.find("\tapikey: <redacted>\n"), std::string::npos);
    EXPECT_NE(all.find("\tgrant_type=refresh_token\n\taccess_token=<redacted>\n"), std::string::npos);
    EXPECT_NE(all.find("(\"refresh_token\", \"<redacted>\")"), std::string::npos);
    EXPECT_NE(all.find("(\"kind\", \"x\")"), std::string::npos);
    // The space after the colon comes from the indented printing of the response JSON, which
    // leaves ordinary fields readable.
    EXPECT_NE(all.find("\"expires_in\": 3600"), std::string::npos);
}

TEST(WirehaulNetworkLoggerTest, ResponsePrintsOnlyLengthAndTypeHeadersAndJsonWhenAsked) {
    URLResponse response{"http://h.example/api/user?x=1", 404,
                         {{"Content-Type", "application/json"}, {"Server", "test"}, {"Content-Length", "7"}}};
    auto [first, rest] = logged([&](NetworkLogger& l) { l.logResponse(R"({"a":1})", response, true); });
    EXPECT_TRUE(isDatedLine(first, "\u267B\uFE0F Incoming response from h.example")) << first;
    // The exact comparison also proves what is left out: the Server header and the query "?x=1" do
    // not appear.
    EXPECT_EQ(rest,
              "~ /api/user\nStatus-Code: 404\nLocalized Status-Code: not found\n"
              "Content-Length: 7\nContent-Type: application/json\n\n"
              "JSON response:\n{\n  \"a\": 1\n}\n");

    // JSON is asked for here, but "plain" does not parse, so the section is dropped.
    auto [head, text] = logged([&](NetworkLogger& l) { l.logResponse("plain", response, true); });
    EXPECT_EQ(text.find("JSON response:"), std::string::npos);
    // With the flag off, even valid JSON is not printed.
    auto [head2, quiet] = logged([&](NetworkLogger& l) { l.logResponse(R"({"a":1})", response, false); });
    EXPECT_EQ(quiet.find("JSON response:"), std::string::npos);
}

TEST(WirehaulNetworkLoggerTest, GivesUpSilentlyWithoutHostOrHTTPAnswer) {
    auto [a, b] = logged([](NetworkLogger& l) {
        l.logRequest(requestFor(""));
        l.logRequest(requestFor("not a url"));
        URLRequest noMethod = requestFor("http://h.example/");
        noMethod.httpMethod.clear();
        l.logRequest(noMethod);
        // Status 0 takes the place of a missing HTTP answer; the next call has a status but no
        // URL.
        l.logResponse("x", URLResponse{"http://h.example/", 0, {}}, true);
        l.logResponse("x", URLResponse{"", 200, {}}, true);
    });
    // All five calls share one logger, so output from a single one of them would fail this.
    EXPECT_EQ(a + b, "");
}

TEST(WirehaulNetworkLoggerTest, ServiceLogsEveryAttemptWithoutLeakingTheToken) {
    wirehaul::test::LocalServer local;
    // The answer holds new tokens, so the response side has secrets to hide as well as the request
    // side.
    local.server.Post("/auth/v1/token", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"access_token":"NEWACCESS","refresh_token":"NEWREFRESH","expires_in":60})",
                        "application/json");
    });
    local.start();
    std::ostringstream out;
    auto logger = std::make_shared<NetworkLogger>(out);
    Network::Service service(ServerConfig(asURL(local.url("/auth/v1")), std::string("Wirehaul/0.10.1"),
                                          {{"apikey", "PUBLISHABLE"}},
                                          std::make_shared<wirehaul::test::StaticTokenProvider>("BEARERSECRET")),
                             {}, logger);
    wirehaul::test::TestRequest request;
    request.path.value = "token";
    request.method = HTTP::Method::post;
    request.encodingValue = Request::Encoding::json;
    request.authorizationValue = Request::Authorization::bearer;
    request.queryValue = {{"grant_type", "refresh_token"}};
    request.bodyValue = nlohmann::json{{"refresh_token", "OLDREFRESH"}};
    // The true argument asks for the response JSON to be logged, which the search for "JSON
    // response:" below relies on.
    service.data(request, true);
    const std::string text = out.str();
    EXPECT_NE(text.find("post /auth/v1/token?grant_type=refresh_token\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Status-Code: 200"), std::string::npos);
    EXPECT_NE(text.find("JSON response:"), std::string::npos);
    for (const char* secret : {"NEWACCESS", "NEWREFRESH", "OLDREFRESH", "PUBLISHABLE", "BEARERSECRET"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
}

}  // namespace network_logger_tests
