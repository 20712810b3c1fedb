/*
 * Pins how JSON answers from the two hosting services decode into the application's types. A
 * missing or mistyped required field makes decode throw a NetworkError, while an unusable optional
 * field just stays empty. GitLab's answers first decode into types of their own and are then
 * converted to the common ones, into which GitHub's answers decode directly. Date texts are
 * accepted with or without fractions of a second, but only with a zone.
 */
#include "Core/Services/Hosting/CreateRepoResponse.h"
#include "Core/Services/Hosting/GitHubUser.h"
#include "Core/Services/Hosting/GitLabCreateProjectResponse.h"
#include "Core/Services/Hosting/GitLabUser.h"
#include "Core/Services/Hosting/ProviderAPIDate.h"

#include <wirehaul/Protocols/NetworkServiceProtocol.h>

#include <gtest/gtest.h>

namespace provider_answer_tests {

using namespace nemora;
using wirehaul::NetworkError;
using wirehaul::NetworkServiceProtocol;

namespace {

TEST(ProviderAnswerTest, UserFieldsBesideTheLoginAreOptionalOneByOne) {
    const GitHubUser minimal = NetworkServiceProtocol::decode<GitHubUser>(R"({"login":"octo"})");
    EXPECT_EQ(minimal, (GitHubUser{"octo", std::nullopt, std::nullopt, std::nullopt, std::nullopt}));

    // One bad field must not cost the others. The name is a number, the email is null and the date
    // has no time, so these three stay empty, while the avatar address survives and the unknown
    // "id" is ignored.
    const GitHubUser mixed = NetworkServiceProtocol::decode<GitHubUser>(
        R"({"login":"octo","name":42,"email":null,"avatar_url":"https://avatars.example/u/1","created_at":"2011-01-25","id":1})");
    EXPECT_EQ(mixed.name, std::nullopt);
    EXPECT_EQ(mixed.email, std::nullopt);
    EXPECT_EQ(mixed.avatarUrl, QString("https://avatars.example/u/1"));
    EXPECT_EQ(mixed.createdAt, std::nullopt);

    // In turn: the login is missing, it has the wrong type, the root is an array, and the body
    // isn't JSON at all.
    for (const char* body : {R"({"name":"no login"})", R"({"login":7})", "[]", ""}) {
        SCOPED_TRACE(body);
        try {
            NetworkServiceProtocol::decode<GitHubUser>(body);
            // Reached only if decode did not throw. The exception is caught by hand because its
            // kind is checked too.
            ADD_FAILURE() << "expected a decoding error";
        } catch (const NetworkError& error) {
            EXPECT_EQ(error.kind(), NetworkError::Case::decodingError);
        }
    }
}

TEST(ProviderAnswerTest, DatesWithAndWithoutFractionalSeconds) {
    const QDateTime expected = QDateTime::fromString("2020-01-02T03:04:05Z", Qt::ISODate);
    EXPECT_EQ(ProviderAPIDate::parse("2020-01-02T03:04:05Z"), expected);
    // 04:04:05 at one hour ahead of UTC is 03:04:05 UTC. QDateTime compares moments, so the two
    // are equal despite their different offsets.
    EXPECT_EQ(ProviderAPIDate::parse("2020-01-02T04:04:05+01:00"), expected);
    EXPECT_EQ(ProviderAPIDate::parse("2020-01-02T03:04:05.250Z"), expected.addMSecs(250));
    // A date alone, and a time without a zone, name no definite moment and are turned down like
    // plain nonsense.
    for (const char* text : {"2020-01-02", "2020-01-02T03:04:05", "yesterday", ""}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ProviderAPIDate::parse(text), std::nullopt);
    }
}

TEST(ProviderAnswerTest, GitLabAnswersBecomeTheCommonTypes) {
    const GitLabUser user = NetworkServiceProtocol::decode<GitLabUser>(
        R"({"username":"tanuki","name":"Tanuki","email":"t@example.org","created_at":"2019-05-06T07:08:09.123Z"})");
    const GitHubUser common = user.asGitHubUser();
    EXPECT_EQ(common.login, "tanuki");
    EXPECT_EQ(common.name, QString("Tanuki"));
    EXPECT_EQ(common.email, QString("t@example.org"));
    EXPECT_EQ(common.createdAt, QDateTime::fromString("2019-05-06T07:08:09.123Z", Qt::ISODateWithMs));
    // The account name is required under GitLab's own key "username"; a body with GitHub's "login"
    // doesn't pass.
    EXPECT_THROW(NetworkServiceProtocol::decode<GitLabUser>(R"({"login":"octo"})"), NetworkError);

    // Of the two addresses, the HTTPS one is carried over.
    EXPECT_EQ(NetworkServiceProtocol::decode<GitLabCreateProjectResponse>(
                  R"({"http_url_to_repo":"https://gitlab.com/t/p.git","ssh_url_to_repo":"git@gitlab.com:t/p.git"})")
                  .asCreateRepoResponse(),
              CreateRepoResponse{"https://gitlab.com/t/p.git"});
    EXPECT_EQ(NetworkServiceProtocol::decode<CreateRepoResponse>(R"({"clone_url":"https://github.com/o/r.git"})").cloneURL,
              "https://github.com/o/r.git");
    EXPECT_THROW(NetworkServiceProtocol::decode<CreateRepoResponse>(R"({"html_url":"x"})"), NetworkError);
}

}  // namespace

}  // namespace provider_answer_tests
