#include <kelvane/GitRepository/GitCredentialStore.h>

#include <kelvane/GitCommand/GitError.h>
#include "Support/GitFixture.h"
#include "Support/ScriptedGitRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace git_credential_store_tests {

using namespace kelvane;
using kelvane::testing::GitFixture;
using kelvane::testing::ScriptedGitRunner;

namespace {

// git's "store" helper keeps one URL per line in ~/.git-credentials.
struct StoredCredentials {
    GitFixture fixture{false};

    StoredCredentials() {
        fixture.gitOK({"config", "--global", "credential.helper", "store"});
        write({"https://alice:pw1@example.com", "https://bob:pw2@example.com", "https://bob:pw3@other.org"});
    }

    std::filesystem::path file() const { return fixture.home() / ".git-credentials"; }

    void write(const std::vector<std::string>& lines) const {
        std::ofstream out(file());
        for (const auto& line : lines) out << line << "\n";
    }

    std::vector<std::string> lines() const {
        std::ifstream in(file());
        std::vector<std::string> result;
        for (std::string line; std::getline(in, line);) result.push_back(line);
        std::sort(result.begin(), result.end());
        return result;
    }
};

}  // namespace

TEST(GitCredentialStoreTest, ApproveAddsAndRejectForgetsOnlyTheNamedAccount) {
    StoredCredentials stored;
    GitCredentialStore store;

    store.storeCredential("example.com", "dave", "p@ss word");
    EXPECT_EQ(stored.lines(), (std::vector<std::string>{"https://alice:pw1@example.com", "https://bob:pw2@example.com",
                                                        "https://bob:pw3@other.org",
                                                        "https://dave:p%40ss%20word@example.com"}));

    store.eraseCredential("example.com", "bob");
    EXPECT_EQ(stored.lines(), (std::vector<std::string>{"https://alice:pw1@example.com", "https://bob:pw3@other.org",
                                                        "https://dave:p%40ss%20word@example.com"}));
    // Nothing stored under the name: nothing to forget, and nothing else goes.
    store.eraseCredential("example.com", "nobody");
    EXPECT_EQ(stored.lines().size(), 3u);
}

// A line break would let a value add lines of its own to git's credential
// input (another host, another user); a NUL would cut it short.
TEST(GitCredentialStoreTest, RefusesValuesThatWouldForgeCredentialLinesWithoutRunningGit) {
    StoredCredentials stored;
    const auto before = stored.lines();
    GitCredentialStore real;
    auto runner = std::make_shared<ScriptedGitRunner>();
    runner->respond("credentialApprove", CommandResult("", "", 0));
    runner->respond("credentialErase", CommandResult("", "", 0));
    GitCredentialStore scripted(runner);

    const std::string nul("a\0b", 3);
    struct Values { std::string host, username, password; };
    for (const Values& v : {Values{"example.com\nhost=evil.org", "u", "p"}, Values{"example.com", "u\nusername=x", "p"},
                            Values{"example.com", "u", "p\npassword=x"}, Values{"example.com", "u", "p\rx"},
                            Values{"example.com", "u", nul}, Values{"", "u", "p"}}) {
        for (GitCredentialStore* store : {&real, &scripted}) {
            try {
                store->storeCredential(v.host, v.username, v.password);
                ADD_FAILURE() << "stored " << v.host << " " << v.username;
            } catch (const GitError& error) {
                EXPECT_EQ(error.kind(), GitError::Case::credentialStoreFailed);
            }
        }
    }
    for (const Values& v : {Values{"example.com\nhost=x", "bob", ""}, Values{"example.com", "bob\nx", ""},
                            Values{"example.com", "", ""}, Values{"", "bob", ""}}) {
        for (GitCredentialStore* store : {&real, &scripted}) {
            try {
                store->eraseCredential(v.host, v.username);
                ADD_FAILURE() << "erased " << v.host << " " << v.username;
            } catch (const GitError& error) {
                EXPECT_EQ(error.kind(), GitError::Case::credentialEraseFailed);
            }
        }
    }
    EXPECT_EQ(runner->runCount(), 0);
    EXPECT_EQ(stored.lines(), before);
}

TEST(GitCredentialStoreTest, GitFailuresAreReportedForBothDirections) {
    auto runner = std::make_shared<ScriptedGitRunner>();
    runner->respond("credentialApprove", CommandResult("", "fatal: something\n", 128));
    runner->respond("credentialErase", CommandResult("", "fatal: something\n", 128));
    GitCredentialStore store(runner);
    try {
        store.storeCredential("example.com", "dave", "secret");
        FAIL();
    } catch (const GitError& error) {
        EXPECT_EQ(error.kind(), GitError::Case::credentialStoreFailed);
        EXPECT_EQ(error.value(), "example.com");
    }
    try {
        store.eraseCredential("example.com", "dave");
        FAIL();
    } catch (const GitError& error) {
        EXPECT_EQ(error.kind(), GitError::Case::credentialEraseFailed);
        EXPECT_EQ(error.value(), "example.com");
    }
    EXPECT_EQ(runner->arguments(), (std::vector<std::vector<std::string>>{{"credential", "approve"},
                                                                          {"credential", "reject"}}));

    // The runner's own errors pass through unchanged.
    runner->fail("credentialErase", std::make_exception_ptr(GitError::gitNotFound()));
    try {
        store.eraseCredential("example.com", "dave");
        FAIL();
    } catch (const GitError& error) {
        EXPECT_EQ(error.kind(), GitError::Case::gitNotFound);
    }
}

// A repository in the temporary folder (anyone can make one there) must not
// lend its configuration, such as a credential helper, to the store's runs.
TEST(GitCredentialStoreTest, RunsWhereNoRepositoryCanBeFound) {
    GitFixture planted;
    StoredCredentials stored;  // made last: its HOME is the one in force
    const std::filesystem::path marker = planted.root() / "helper-ran";
    planted.gitOK({"config", "credential.helper", "!f() { touch '" + marker.string() + "'; }; f"});
    const char* previous = std::getenv("TMPDIR");
    const std::string saved = previous ? previous : "";
    setenv("TMPDIR", planted.repo().c_str(), 1);
    GitCredentialStore store;
    store.storeCredential("example.com", "erin", "pw");
    if (previous) {
        setenv("TMPDIR", saved.c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
    EXPECT_FALSE(std::filesystem::exists(marker));
    const auto lines = stored.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "https://erin:pw@example.com"), lines.end());
}

}  // namespace git_credential_store_tests
