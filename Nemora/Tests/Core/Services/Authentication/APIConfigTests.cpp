/*
 * Checks how backend addresses and keys are resolved, which addresses count as usable, how the
 * authorize address is built, and how sign-in states, session-ending errors and logged callback
 * addresses behave. Settings come from a UserDefaults file in a temporary directory and deployment
 * values from a BuildInfo over a JSON object; APIConfig::resolve merges the two, and the address
 * methods derive their results from that. The tests compare values in memory and contact no
 * server.
 */
#include "Core/Services/Authentication/APIConfig.h"

#include "Core/Services/Authentication/SupabaseSessionInvalidation.h"
#include "Core/Services/Hosting/GitHubConfig.h"
#include "Core/Services/Hosting/OAuthState.h"
#include "Core/Services/UserDefaults.h"
#include "Core/Utilities/BuildInfo.h"

#include <wirehaul/Protocols/TokenProvidableError.h>
#include <wirehaul/Service/NetworkError.h>

#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace a_p_i_config_tests {

using namespace nemora;

namespace {

TEST(APIConfigTest, SettingsOverrideTheDeploymentValues) {
    QTemporaryDir scratch;
    UserDefaults defaults(scratch.filePath("defaults.json"));
    const BuildInfo info(QJsonObject{{"AccountBackendURL", "https://accounts.example.org"},
                                      {"AccountBackendAPIKey", "sb_publishable_deployment"},
                                      {"LanguageModelBackendURL", "https://models.example.org"}});
    // The settings file is still empty here, so the three values come from the build information.
    // The API base address is derived by appending /v1 to the configured one.
    APIConfig config = APIConfig::resolve(defaults, info);
    EXPECT_EQ(config.accountBackendURL, "https://accounts.example.org");
    EXPECT_EQ(config.publishableKey, "sb_publishable_deployment");
    EXPECT_EQ(config.accountBackendHeaders(), (std::map<std::string, std::string>{{"apikey", "sb_publishable_deployment"}}));
    EXPECT_EQ(config.languageModelAPIBaseURL()->absoluteString(), "https://models.example.org/v1");

    // The trailing slash must not double up: with it the sign-in base address still ends in a
    // single /auth/v1.
    defaults.setString(APIConfig::accountBackendURLKey, "https://self-hosted.example.net/");
    defaults.setString(APIConfig::accountBackendAPIKeyKey, "sb_publishable_mine");
    // A setting of blanks counts as not set, so the deployment address stays in force instead of
    // being replaced by an unusable one.
    defaults.setString(APIConfig::languageModelBackendURLKey, "   ");
    config = APIConfig::resolve(defaults, info);
    EXPECT_EQ(config.authAPIBaseURL()->absoluteString(), "https://self-hosted.example.net/auth/v1");
    EXPECT_EQ(config.publishableKey, "sb_publishable_mine");
    EXPECT_EQ(config.languageModelBackendURL, "https://models.example.org");

    // No built-in addresses or keys.
    UserDefaults fresh(scratch.filePath("other.json"));
    // With neither settings nor deployment values the address methods return nullopt, and the
    // header map stays empty instead of carrying an apikey without a value.
    const APIConfig empty = APIConfig::resolve(fresh, BuildInfo());
    EXPECT_EQ(empty.authAPIBaseURL(), std::nullopt);
    EXPECT_EQ(empty.languageModelAPIBaseURL(), std::nullopt);
    EXPECT_TRUE(empty.accountBackendHeaders().empty());
}

TEST(APIConfigTest, OnlyHTTPSAddressesOrTheLoopbackHostAreUsed) {
    // Plain http is accepted for the loopback host alone, by number or by name; a port is fine
    // with either scheme.
    for (const char* url : {"https://accounts.example.org", "https://accounts.example.org:8443", "http://127.0.0.1:54321",
                            "http://localhost:8080"}) {
        SCOPED_TRACE(url);
        EXPECT_TRUE(APIConfig::isUsableBackendURL(url));
    }
    // Refused in turn: no address, no scheme, plain http to another host, a foreign scheme,
    // embedded credentials, a query, a fragment, and a local file.
    for (const char* url : {"", "accounts.example.org", "http://accounts.example.org", "ftp://accounts.example.org",
                            "https://user:pw@accounts.example.org", "https://accounts.example.org/?x=1",
                            "https://accounts.example.org/#f", "file:///tmp/x"}) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(APIConfig::isUsableBackendURL(url));
        // The fields are the account backend address, the publishable key and the language model
        // address. Filling them directly bypasses resolve, so this shows that the address methods
        // check usability themselves.
        const APIConfig config{url, "", url};
        EXPECT_EQ(config.authAPIBaseURL(), std::nullopt);
        EXPECT_EQ(config.authorizeURL(GitAuthProvider::github, QUrl("nemora://callback")), std::nullopt);
    }
}

TEST(APIConfigTest, AuthorizeAddressCarriesProviderCallbackAndScopes) {
    const APIConfig config{"https://accounts.example.org", "", ""};
    const QUrl redirect("nemora://callback?state=abc-_123");
    for (GitAuthProvider provider : allGitAuthProviders) {
        // The optional is dereferenced without a check because the address above is one of the
        // usable ones.
        const QUrl url = *config.authorizeURL(provider, redirect);
        EXPECT_EQ(url.toString(QUrl::RemoveQuery), "https://accounts.example.org/auth/v1/authorize");
        // The query is taken fully encoded and decoded item by item, so the redirect's own ? and =
        // come back inside one value. The items are then compared by position, which fixes their
        // order as well.
        const auto items = QUrlQuery(url.query(QUrl::FullyEncoded)).queryItems(QUrl::FullyDecoded);
        ASSERT_EQ(items.size(), 3);
        EXPECT_EQ(items[0], (std::pair<QString, QString>("provider", rawValue(provider))));
        EXPECT_EQ(items[1], (std::pair<QString, QString>("redirect_to", "nemora://callback?state=abc-_123")));
        EXPECT_EQ(items[2], (std::pair<QString, QString>("scopes", oauthScopes(provider))));
    }
    EXPECT_EQ(oauthScopes(GitAuthProvider::gitlab), "read_user api");
    EXPECT_EQ(oauthScopes(GitAuthProvider::github), "repo workflow");
}

TEST(OAuthStateTest, StatesAreLongRandomAndComparedExactly) {
    QSet<QString> seen;
    for (int i = 0; i < 64; ++i) {
        const QString state = OAuthState::generate();
        EXPECT_EQ(state.size(), 43);
        // The alphabet has 64 symbols, all of which can stand in a URL unescaped. 43 of them can
        // carry at most 43 x 6 = 258 bits.
        EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9_-]+$").match(state).hasMatch());
        seen.insert(state);
    }
    // The set drops duplicates, so 64 entries mean that no two generated states were equal.
    EXPECT_EQ(seen.size(), 64);

    const QString state = OAuthState::generate();
    EXPECT_TRUE(OAuthState::matches(state, state));
    EXPECT_FALSE(OAuthState::matches(state, state.left(42)));
    EXPECT_FALSE(OAuthState::matches(state, state + "x"));
    // Index 42 is the last of the 43 characters. It becomes b if it was a, and a otherwise, so the
    // copy has the right length and is certain to differ.
    EXPECT_FALSE(OAuthState::matches(state, QString(state).replace(42, 1, state[42] == 'a' ? "b" : "a")));
    // Two empty states are equal as strings but must not match, or a callback without a state
    // would pass when none was expected.
    EXPECT_FALSE(OAuthState::matches("", ""));
}

TEST(SupabaseSessionInvalidationTest, OnlyMissingTokensAndRejectionsEndTheSession) {
    using wirehaul::HTTP::StatusCode;
    auto rejection = [](StatusCode status) {
        return std::make_exception_ptr(wirehaul::NetworkError::badServerResponse(status, ""));
    };
    EXPECT_TRUE(invalidatesSupabaseSession(std::make_exception_ptr(wirehaul::TokenProvidableError::missing())));
    // These are 400, 401, 403 and 422: the server has turned the tokens down, so keeping the
    // session is pointless.
    for (StatusCode status : {StatusCode::badRequest, StatusCode::unauthorized, StatusCode::forbidden,
                              StatusCode::unprocessableEntity}) {
        EXPECT_TRUE(invalidatesSupabaseSession(rejection(status)));
    }
    // 404, 429, 500 and 503 say nothing about the tokens, so a passing server problem must not
    // sign the user out.
    for (StatusCode status : {StatusCode::notFound, StatusCode::tooManyRequests, StatusCode::internalServerError,
                              StatusCode::serviceUnavailable}) {
        EXPECT_FALSE(invalidatesSupabaseSession(rejection(status)));
    }
    EXPECT_FALSE(invalidatesSupabaseSession(
        std::make_exception_ptr(wirehaul::NetworkError::decodingError(std::make_exception_ptr(std::runtime_error("x"))))));
    EXPECT_FALSE(invalidatesSupabaseSession(std::make_exception_ptr(std::runtime_error("other"))));
    // A null pointer has to be caught before any rethrow, since std::rethrow_exception on null is
    // undefined behaviour.
    EXPECT_FALSE(invalidatesSupabaseSession(nullptr));
}

TEST(GitHubConfigTest, CallbackSchemeAndRedactedCallbacks) {
    EXPECT_EQ(GitHubConfig::callbackScheme(BuildInfo()), "nemora");
    EXPECT_EQ(GitHubConfig::callbackScheme(BuildInfo(QJsonObject{{"NemoraCallbackScheme", "nemora-dev"}})), "nemora-dev");

    const QUrl callback("nemora://callback?state=s3cr3t#access_token=at-value&refresh_token=rt-value&provider_token=pt-value");
    const QString logged = GitHubConfig::redactedCallbackURL(callback);
    // Values are replaced in the query and in the fragment alike, while the parameter names stay
    // readable for the log.
    EXPECT_EQ(logged, "nemora://callback?state=<redacted>#access_token=<redacted>&refresh_token=<redacted>&provider_token=<redacted>");
    for (const char* secret : {"s3cr3t", "at-value", "rt-value", "pt-value"}) EXPECT_FALSE(logged.contains(secret));
}

}  // namespace

}  // namespace a_p_i_config_tests
