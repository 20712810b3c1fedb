#include "Core/Services/Authentication/KeychainService.h"
#include "Core/Services/Hosting/GitHubAuthManager.h"
#include "Core/Services/UserDefaults.h"
#include "Support/FakeSecretStore.h"
#include "Support/StubServer.h"
#include "Support/TaskWait.h"

#include <kelvane/GitCommand/CommandRunner.h>
#include <kelvane/GitRepository/GitCredentialStore.h>
#include <kelvane/GitCommand/GitError.h>

#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace git_credential_sign_out_tests {

using namespace nemora;

namespace {

// git with an isolated configuration whose credential helper writes a file
// of the test's own.
class GitCredentialSignOutTest : public ::testing::Test {
protected:
    QTemporaryDir scratch;
    std::map<QByteArray, std::optional<QByteArray>> savedEnvironment;
    std::shared_ptr<kelvane::GitCredentialStore> store;

    void SetUp() override {
        ASSERT_TRUE(scratch.isValid());
        QFile config(scratch.filePath("gitconfig"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("[credential]\n\thelper = store --file=" + scratch.filePath("credentials").toUtf8() + "\n");
        config.close();
        setEnvironment("HOME", scratch.path().toUtf8());
        setEnvironment("GIT_CONFIG_NOSYSTEM", "1");
        setEnvironment("GIT_CONFIG_GLOBAL", scratch.filePath("gitconfig").toUtf8());
        store = std::make_shared<kelvane::GitCredentialStore>(
            std::make_shared<kelvane::CommandRunner>(scratch.path().toStdString()));
    }
    void TearDown() override {
        for (const auto& [name, value] : savedEnvironment) {
            if (value) qputenv(name.constData(), *value);
            else qunsetenv(name.constData());
        }
    }

    void setEnvironment(const QByteArray& name, const QByteArray& value) {
        if (!savedEnvironment.count(name)) {
            savedEnvironment[name] = qEnvironmentVariableIsSet(name.constData())
                                         ? std::optional<QByteArray>(qgetenv(name.constData()))
                                         : std::nullopt;
        }
        qputenv(name.constData(), value);
    }

    QList<QByteArray> storedLines() {
        QFile file(scratch.filePath("credentials"));
        if (!file.open(QIODevice::ReadOnly)) return {};
        QList<QByteArray> lines = file.readAll().split('\n');
        lines.removeAll(QByteArray());
        std::sort(lines.begin(), lines.end());
        return lines;
    }
};

TEST_F(GitCredentialSignOutTest, EraseForgetsOnlyThatAccountOfTheHost) {
    store->storeCredential("github.com", "octo", "gho_one");
    store->storeCredential("github.com", "other", "gho_two");
    store->storeCredential("gitlab.com", "tanuki", "glpat_three");
    ASSERT_EQ(storedLines().size(), 3);

    store->eraseCredential("github.com", "octo");
    EXPECT_EQ(storedLines(), (QList<QByteArray>{"https://other:gho_two@github.com", "https://tanuki:glpat_three@gitlab.com"}));
}

TEST_F(GitCredentialSignOutTest, ValuesThatWouldForgeCredentialLinesNeverReachGit) {
    store->storeCredential("github.com", "octo", "gho_one");
    const QList<QByteArray> before = storedLines();

    struct Case {
        const char* name;
        std::string host;
        std::string username;
        std::string password;
    };
    const Case cases[] = {
        {"line feed in the user name", "github.com", "octo\nhost=attacker.example", "token"},
        {"carriage return in the password", "github.com", "octo", "token\rhost=attacker.example"},
        {"NUL in the password", "github.com", "octo", std::string("tok\0en", 6)},
        {"line feed in the host", "github.com\nprotocol=http", "octo", "token"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(store->storeCredential(c.host, c.username, c.password), kelvane::GitError);
        EXPECT_THROW(store->eraseCredential(c.host, c.username + c.password), kelvane::GitError);
    }
    // Without an account name git would forget every account of the host.
    EXPECT_THROW(store->eraseCredential("github.com", ""), kelvane::GitError);
    EXPECT_EQ(storedLines(), before);
}

TEST_F(GitCredentialSignOutTest, SignOutTakesBackOnlyTheSignedInAccountsCredential) {
    store->storeCredential("gitlab.com", "colleague", "glpat_colleague");
    store->storeCredential("github.com", "tanuki", "gho_same_name_other_host");

    nemora::testing::StubServer gitlab;
    gitlab.server.Get("/api/v4/user", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"username":"tanuki"})", "application/json");
    });
    gitlab.start();
    auto secrets = std::make_shared<nemora::testing::FakeSecretStore>();
    KeychainService::setSecretStore(secrets);
    UserDefaults defaults(scratch.filePath("defaults.json"));

    QUrl opened;
    GitHubAuthManager::Dependencies dependencies;
    dependencies.credentialStore = store;
    dependencies.defaults = &defaults;
    dependencies.gitLabAPIBase = wirehaul::URL::parse(gitlab.url("/api/v4"));
    dependencies.openURL = [&opened](const QUrl& url) {
        opened = url;
        return true;
    };
    dependencies.apiConfig = APIConfig{"https://accounts.example.test", "", ""};
    dependencies.callbackScheme = "nemora";
    GitHubAuthManager manager(std::move(dependencies));

    manager.startOAuthFlow(GitAuthProvider::gitlab);
    QUrl callback(QUrlQuery(opened.query(QUrl::FullyEncoded)).queryItemValue("redirect_to", QUrl::FullyDecoded));
    callback.setFragment("access_token=access&refresh_token=refresh&provider_token=glpat_mine");
    nemora::testing::waitForTask(manager.handleCallback(callback));
    EXPECT_EQ(storedLines(), (QList<QByteArray>{"https://colleague:glpat_colleague@gitlab.com",
                                                "https://tanuki:gho_same_name_other_host@github.com",
                                                "https://tanuki:glpat_mine@gitlab.com"}));

    manager.signOut();
    EXPECT_TRUE(nemora::testing::processEventsUntil([&] { return storedLines().size() == 2; }));
    EXPECT_EQ(storedLines(), (QList<QByteArray>{"https://colleague:glpat_colleague@gitlab.com",
                                                "https://tanuki:gho_same_name_other_host@github.com"}));
    EXPECT_EQ(secrets->itemCount(), 0);
    KeychainService::setSecretStore(nullptr);
}

}  // namespace

}  // namespace git_credential_sign_out_tests
