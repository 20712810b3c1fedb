/*
 * Pins the text conversions that requests are built from: Base64 credentials, URL parsing, query
 * splitting, JSON parameters and percent-encoding. The tests compare literal inputs with literal
 * outputs. The small structs in the unnamed namespace bring to_json overloads that yield an
 * object, an array and a string of invalid UTF-8.
 */
#include <wirehaul/Extensions/EncodableExtensions.h>
#include <wirehaul/Extensions/PercentEncoding.h>
#include <wirehaul/Extensions/StringExtensions.h>
#include <wirehaul/Extensions/URLExtensions.h>
#include <wirehaul/HTTP/URLError.h>

#include <gtest/gtest.h>

namespace conversion_tests {

using namespace wirehaul;

TEST(WirehaulStringExtensionsTest, BasicAuthenticationIsBase64OfUserColonPassword) {
    EXPECT_EQ(basicAuthentication("user", "pass"), "dXNlcjpwYXNz");
    EXPECT_EQ(basicAuthentication("user", ""), "dXNlcjo=");
    // A colon in the user name is not escaped: the encoded text is "a:b:c".
    EXPECT_EQ(basicAuthentication("a:b", "c"), "YTpiOmM=");
    EXPECT_EQ(base64Encode(""), "");
    // The explicit length keeps the trailing NUL byte, at which a plain literal would be cut off.
    EXPECT_EQ(base64Encode(std::string("\xff\xfe\xfd\x00", 4)), "//79AA==");
}

TEST(WirehaulStringExtensionsTest, AsURLParsesAbsoluteURLsAndRejectsOthers) {
    URL url = asURL("https://api.example.com:8443/api/v4?x=1");
    EXPECT_EQ(url.host(), "api.example.com");
    EXPECT_EQ(url.port(), 8443);
    EXPECT_EQ(url.path(), "/api/v4");
    EXPECT_EQ(url.query(), "x=1");
    for (const char* bad : {"", "not a url", "http://", "/relative/path"}) {
        try {
            asURL(bad);
            ADD_FAILURE() << bad;
        } catch (const URLError& error) {
            EXPECT_EQ(error.code(), URLError::Code::badURL) << bad;
        }
    }
}

TEST(WirehaulURLExtensionsTest, QueryParametersKeepTheLastValueAndDropValuelessNames) {
    struct Case {
        const char* url;
        std::map<std::string, std::string> expected;
    };
    // A later bare name removes an earlier value, so "a=1&a" gives an empty map, while "c=" keeps
    // an empty string. Only the first "=" splits, so "a=b=c" gives "b=c".
    const Case cases[] = {
        {"http://h/p", {}},
        {"http://h/p?a=1&a=2", {{"a", "2"}}},
        {"http://h/p?a=1&a", {}},
        {"http://h/p?a=1&&b=x%20y&c=", {{"a", "1"}, {"b", "x y"}, {"c", ""}}},
        {"http://h/p?a=b=c", {{"a", "b=c"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(queryParameters(asURL(c.url)), c.expected) << c.url;
}

namespace {
struct Sample {
    std::string name;
    int count = 0;
};
void to_json(nlohmann::json& j, const Sample& s) { j = {{"name", s.name}, {"count", s.count}}; }
struct Listy {};
void to_json(nlohmann::json& j, const Listy&) { j = nlohmann::json::array({1, 2}); }
struct Broken {};
// The JSON library stores these bytes without complaint and throws only when it serialises them.
void to_json(nlohmann::json& j, const Broken&) { j = std::string("\xff\xfe"); }
}  // namespace

TEST(WirehaulEncodableExtensionsTest, AsParametersGivesObjectsOnlyAndNeverThrows) {
    EXPECT_EQ(asParameters(Sample{"x", 3}), (nlohmann::json{{"name", "x"}, {"count", 3}}));
    EXPECT_EQ(asParameters(Listy{}), nlohmann::json::object());
    EXPECT_EQ(asParameters(Broken{}), nlohmann::json::object());
}

TEST(WirehaulPercentEncodingTest, QueryItemsEscapeSeparatorsAndPlus) {
    EXPECT_EQ(percentEncode("a b&c=d+e/f?g-._~", AllowedCharacters::queryItem), "a%20b%26c%3Dd%2Be%2Ff%3Fg-._~");
    EXPECT_EQ(percentEncode("x=1&y+z \xC3\xA4", AllowedCharacters::formField), "x%3D1%26y%2Bz%20%C3%A4");
    // Broken escapes stay as they are: "%zz" is not hexadecimal and "%4" lacks a digit.
    EXPECT_EQ(percentDecode("a%20b%2Bc%zz%4"), "a b+c%zz%4");
}

}  // namespace conversion_tests
