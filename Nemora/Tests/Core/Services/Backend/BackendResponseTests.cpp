/*
 * Checks how raw backend answers become typed values and how failures are sorted for sign-in. The
 * first two tests feed JSON text through a shared decode helper, which turns a decoding failure
 * into an empty optional, so tables can list good and bad bodies side by side. The last test
 * passes stored exceptions to three classifiers and compares their verdicts for the same error.
 * The tests are table-driven, and each case is traced by its body or name so that a failure points
 * at its row.
 */
#include "Core/Services/Authentication/SupabaseSessionInvalidation.h"
#include "Core/Services/Backend/BackendErrorClassification.h"
#include "Core/Services/Backend/GenerateCommitMessageResponse.h"
#include "Core/Services/Backend/ResolveConflictsResponse.h"

#include <base/CancellationError.h>
#include <wirehaul/HTTP/URLError.h>
#include <wirehaul/Protocols/NetworkServiceProtocol.h>
#include <wirehaul/Protocols/TokenProvidableError.h>
#include <wirehaul/Service/NetworkError.h>

#include <gtest/gtest.h>

namespace backend_response_tests {

using namespace nemora;
using wirehaul::NetworkError;
using wirehaul::NetworkServiceProtocol;
using wirehaul::HTTP::StatusCode;

namespace {

// Only a NetworkError becomes an empty optional, and its kind must be decodingError or the test is
// marked failed. Another exception type escapes and fails the test, so an empty result means the
// body was rejected in the expected way.
template <typename T>
std::optional<T> decoded(const std::string& body) {
    try {
        return NetworkServiceProtocol::decode<T>(body);
    } catch (const NetworkError& error) {
        EXPECT_EQ(error.kind(), NetworkError::Case::decodingError);
        return std::nullopt;
    }
}

TEST(BackendResponseTest, CommitMessageAnswersDecodeOnlyWithTheRightTypes) {
    struct Case {
        const char* body;
        std::optional<GenerateCommitMessageResponse> expected;
    };
    // A missing body and a null body both give no body, and an unknown key such as "model" is
    // ignored. The message must be present and a string: null, true and 1 are refused rather than
    // converted. Text of zero length is a decoding failure too, not an empty answer.
    const Case cases[] = {
        {R"({"message":"Add x"})", GenerateCommitMessageResponse{"Add x", std::nullopt}},
        {R"({"message":"Add x","body":null})", GenerateCommitMessageResponse{"Add x", std::nullopt}},
        {R"({"message":"Add x","body":"Why.","model":"m"})", GenerateCommitMessageResponse{"Add x", "Why."}},
        {R"({"body":"Why."})", std::nullopt},
        {R"({"message":null})", std::nullopt},
        {R"({"message":true})", std::nullopt},
        {R"({"message":1})", std::nullopt},
        {R"({"message":"Add x","body":5})", std::nullopt},
        {R"({"message":"Add x","body":["Why."]})", std::nullopt},
        {R"(["message"])", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(decoded<GenerateCommitMessageResponse>(c.body), c.expected);
    }
}

TEST(BackendResponseTest, ResolutionsAreTypeCheckedKeyByKey) {
    // In the raw string, \n is a JSON escape of two characters; decoding turns it into the real
    // line break that the expected "a\nb" holds.
    const auto full = decoded<ResolveConflictsResponse>(R"({"resolutions":[
        {"conflictNumber":2,"resolvedCode":"a\nb","explanation":"Both.","confidence":0.85,
         "outsideEdits":[{"find":"import a","replace":"import b"}]},
        {"conflictNumber":1,"resolvedCode":"","explanation":"Drop.","confidence":1,"extra":"ignored"}]})");
    ASSERT_TRUE(full);
    // This must stop the test on a mismatch, because the lines below index both elements. The
    // order is that of the array, not of the conflict numbers: 2 comes before 1.
    ASSERT_EQ(full->resolutions.size(), 2u);
    EXPECT_EQ(full->resolutions[0], (ResolveConflictsResponse::Resolution{
                                        2, "a\nb", "Both.", 0.85, {{"import a", "import b"}}}));
    // The integer 1 is the confidence 1.0; no edits gives none.
    EXPECT_EQ(full->resolutions[1], (ResolveConflictsResponse::Resolution{1, "", "Drop.", 1.0, {}}));

    // The inside of an object without its braces and without a confidence. Cases append further
    // keys to it and the loop adds the braces, which is why the bare string is itself a case that
    // must fail.
    const std::string valid = R"("conflictNumber":1,"resolvedCode":"x","explanation":"e")";
    struct Case {
        std::string resolution;
        bool decodes;
    };
    // Conflict numbers must be integers, so 1.5, true and "1" all fail, while a confidence may be
    // written as an integer. Null is accepted for outsideEdits but not for confidence. One bad
    // edit rejects the whole answer instead of being dropped.
    const Case cases[] = {
        {valid + R"(,"confidence":0.5,"outsideEdits":null)", true},
        {valid + R"(,"confidence":0)", true},
        {valid, false},                                               // no confidence
        {valid + R"(,"confidence":true)", false},                     // a Boolean is no number
        {valid + R"(,"confidence":"0.9")", false},
        {valid + R"(,"confidence":null)", false},
        {R"("conflictNumber":1.5,"resolvedCode":"x","explanation":"e","confidence":1)", false},
        {R"("conflictNumber":true,"resolvedCode":"x","explanation":"e","confidence":1)", false},
        {R"("conflictNumber":"1","resolvedCode":"x","explanation":"e","confidence":1)", false},
        {R"("conflictNumber":1,"resolvedCode":["x"],"explanation":"e","confidence":1)", false},
        {R"("conflictNumber":1,"resolvedCode":"x","confidence":1)", false},  // no explanation
        {valid + R"(,"confidence":1,"outsideEdits":{"find":"a","replace":"b"})", false},
        {valid + R"(,"confidence":1,"outsideEdits":[{"find":"a"}])", false},
        {valid + R"(,"confidence":1,"outsideEdits":[{"find":"a","replace":false}])", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resolution);
        EXPECT_EQ(decoded<ResolveConflictsResponse>(R"({"resolutions":[{)" + c.resolution + "}]}").has_value(),
                  c.decodes);
    }
    // The outer key is as strict as the inner ones: missing, null, an object in place of the array
    // and an array element that is no object all fail, and none of them is read as an empty list.
    for (const char* body : {R"({})", R"({"resolutions":null})", R"({"resolutions":{}})", R"({"resolutions":[1]})"}) {
        SCOPED_TRACE(body);
        EXPECT_FALSE(decoded<ResolveConflictsResponse>(body));
    }
}

TEST(BackendResponseTest, OnlyRejectionsOfTheSessionMeanSigningInAgain) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        std::optional<StatusCode> status;
        // Narrower than invalidates: 401 and 403 set both, whereas 400, 422 and a missing token
        // invalidate the session without counting as a rejection.
        bool rejection;
        bool invalidates;
    };
    auto bad = [](StatusCode status) { return std::make_exception_ptr(NetworkError::badServerResponse(status, "{}")); };
    // The "other" row carries the text "401" in a plain runtime_error, so a status must come from
    // the error's type and not from its message. The null pointer row shows that the classifiers
    // accept the absence of an error.
    const Case cases[] = {
        {"401", bad(StatusCode::unauthorized), StatusCode::unauthorized, true, true},
        {"403", bad(StatusCode::forbidden), StatusCode::forbidden, true, true},
        {"400", bad(StatusCode::badRequest), StatusCode::badRequest, false, true},
        {"422", bad(StatusCode::unprocessableEntity), StatusCode::unprocessableEntity, false, true},
        {"500", bad(StatusCode::internalServerError), StatusCode::internalServerError, false, false},
        {"missing token", std::make_exception_ptr(wirehaul::TokenProvidableError::missing()), std::nullopt, false, true},
        {"cancellation", std::make_exception_ptr(::base::CancellationError()), std::nullopt, false, false},
        {"transport", std::make_exception_ptr(NetworkError::networkError(wirehaul::URLError(
                          wirehaul::URLError::Code::timedOut, "timed out"))),
         std::nullopt, false, false},
        {"decoding", std::make_exception_ptr(NetworkError::decodingError(nullptr)), std::nullopt, false, false},
        {"other", std::make_exception_ptr(std::runtime_error("401")), std::nullopt, false, false},
        {"none", nullptr, std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(httpStatus(c.error), c.status);
        EXPECT_EQ(isSupabaseAuthRejection(c.error), c.rejection);
        EXPECT_EQ(invalidatesSupabaseSession(c.error), c.invalidates);
    }
}

}  // namespace

}  // namespace backend_response_tests
