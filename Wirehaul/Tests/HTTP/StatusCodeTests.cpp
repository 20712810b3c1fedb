/*
 * Pins the status code table, the range of accepted codes and the conversions between methods and
 * their names.
 */
#include <wirehaul/HTTP/Method.h>
#include <wirehaul/HTTP/StatusCode.h>

#include <gtest/gtest.h>

namespace status_code_tests {

using namespace wirehaul::HTTP;

TEST(WirehaulStatusCodeTest, TableHasTheSixtyOneCodesAndUnknown) {
    int known = 0;
    // The unknown entry has the raw value -1, outside this scan, so it is not part of the 61.
    for (int code = 0; code < 700; ++code)
        if (statusCodeFromRawValue(code)) ++known;
    EXPECT_EQ(known, 61);
    EXPECT_EQ(statusCodeFromRawValue(-1), StatusCode::unknown);
    EXPECT_EQ(statusCodeFromRawValue(209), std::nullopt);
    EXPECT_EQ(statusCodeFromRawValue(226), StatusCode::iMUsed);
    EXPECT_EQ(statusCodeFromRawValue(100), StatusCode::continue_);
    // The plain lookup gives nullopt for a code without an entry; this one turns that into
    // unknown.
    EXPECT_EQ(statusCodeOrUnknown(227), StatusCode::unknown);
    EXPECT_EQ(rawValue(StatusCode::networkAuthenticationRequired), 511);
}

TEST(WirehaulStatusCodeTest, OnlyTwoHundredToTwoTwentySixIsAccepted) {
    for (int code : {199, 227, 300, 304, 400, 500, -1, 0}) EXPECT_FALSE(isAccepted(code)) << code;
    // 209 has no table entry and is still accepted, so the number's range decides, not the table.
    for (int code : {200, 204, 209, 226}) EXPECT_TRUE(isAccepted(code)) << code;
}

TEST(WirehaulMethodTest, RawValuesAreLowerCaseAndWireTokensUpperCase) {
    const std::pair<Method, const char*> table[] = {{Method::get, "get"},     {Method::post, "post"},
                                                    {Method::delete_, "delete"}, {Method::put, "put"},
                                                    {Method::patch, "patch"}, {Method::head, "head"}};
    for (const auto& [method, name] : table) {
        EXPECT_EQ(rawValue(method), name);
        EXPECT_EQ(methodFromRawValue(name), method);
    }
    EXPECT_EQ(wireToken(Method::delete_), "DELETE");
    // The lookup is case-sensitive: "get" is found and "GET" is not, although the wire token is
    // upper case.
    EXPECT_EQ(methodFromRawValue("GET"), std::nullopt);
    EXPECT_EQ(methodFromRawValue("options"), std::nullopt);
}

}  // namespace status_code_tests
