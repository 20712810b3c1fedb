/*
 * Pins how a remote URL and a repository's git config turn into a provider, an owner and a
 * repository name. parseURL is checked on plain strings from a table. origin and originURL are
 * checked on folders built in temporary directories, so the tests touch no real repository.
 * originURL gives back the configured text whatever it points to, and origin yields a value only
 * if that text names one of the two supported hosts. What can't be read or recognised shows up as
 * an empty optional, not as an exception.
 */
#include "Core/Services/Hosting/GitHubRemote.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace git_hub_remote_tests {

using namespace nemora;

namespace {

// An empty `expected` means that the URL must be turned down.
struct URLCase {
    const char* url;
    std::optional<GitHubRemote> expected;
};

// Both remotes are compared as whole values, so the right path on the wrong provider still fails a
// row.
const GitHubRemote gitHubRepo{GitAuthProvider::github, "owner", "repo"};
const GitHubRemote gitLabProject{GitAuthProvider::gitlab, "group", "project"};

// The origin of a repository folder whose config holds `config`.
std::optional<GitHubRemote> originWithConfig(const QByteArray& config) {
    // The folder is deleted when the function returns, so the config has to be read before that;
    // only the parsed result leaves.
    QTemporaryDir scratch;
    // EXPECT is used here because the ASSERT macros contain a bare return and don't compile in a
    // function that returns a value.
    EXPECT_TRUE(QDir(scratch.path()).mkpath(".git"));
    QFile file(scratch.filePath(".git/config"));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(config);
    // QFile buffers its writes. Without the close, origin could open a config that is still empty.
    file.close();
    return GitHubRemote::origin(scratch.path());
}

TEST(GitHubRemoteTest, ParsesBothProvidersInEveryURLForm) {
    const URLCase cases[] = {
        {"https://github.com/owner/repo.git", gitHubRepo},
        {"https://github.com/owner/repo", gitHubRepo},
        {"https://github.com/owner/repo/", gitHubRepo},
        {"http://github.com/owner/repo", gitHubRepo},
        {"https://user@github.com/owner/repo.git", gitHubRepo},
        {"ssh://git@github.com/owner/repo.git", gitHubRepo},
        {"ssh://git@github.com:22/owner/repo.git", gitHubRepo},
        {"git://github.com/owner/repo", gitHubRepo},
        {"git@github.com:owner/repo.git", gitHubRepo},
        {"git@github.com:owner/repo", gitHubRepo},
        {"https://gitlab.com/group/project.git", gitLabProject},
        {"https://gitlab.com/group/project", gitLabProject},
        {"ssh://git@gitlab.com:2222/group/project", gitLabProject},
        {"git@gitlab.com:group/project.git", gitLabProject},
        {"git@gitlab.com:group/project", gitLabProject},
        // The URL form takes the first two segments of a deeper path ...
        {"https://gitlab.com/group/sub/project.git", GitHubRemote{GitAuthProvider::gitlab, "group", "sub"}},
        // ... the short form accepts exactly two.
        {"git@gitlab.com:group/sub/project.git", std::nullopt},
        {"git@github.com:owner", std::nullopt},
        {"https://github.com/owner", std::nullopt},
        {"https://github.com", std::nullopt},
        // Only the two public hosts.
        {"https://gitlab.example.com/group/project.git", std::nullopt},
        {"https://github.example.com/owner/repo.git", std::nullopt},
        {"https://bitbucket.org/owner/repo.git", std::nullopt},
        {"git@example.com:owner/repo.git", std::nullopt},
        {"https://notgithub.com/owner/repo", std::nullopt},
        {"/home/user/repos/repo.git", std::nullopt},
        {"file:///home/user/repos/repo.git", std::nullopt},
        {"", std::nullopt},
    };
    for (const URLCase& c : cases) {
        // All rows fail on the same line, so the trace is what tells which URL it was.
        SCOPED_TRACE(c.url);
        EXPECT_EQ(GitHubRemote::parseURL(c.url), c.expected);
    }
}

TEST(GitHubRemoteTest, ReadsTheFirstURLOfTheOriginSectionOnly) {
    struct ConfigCase {
        const char* name;
        const char* config;
        std::optional<GitHubRemote> expected;
    };
    const ConfigCase cases[] = {
        {"plain", "[core]\n\tbare = false\n[remote \"origin\"]\n\turl = https://github.com/owner/repo.git\n"
                  "\tfetch = +refs/heads/*:refs/remotes/origin/*\n",
         gitHubRepo},
        {"no spaces around =", "[remote \"origin\"]\nurl=git@gitlab.com:group/project.git\n", gitLabProject},
        {"fetch line first", "[remote \"origin\"]\n  fetch = x\n  url   =   git@github.com:owner/repo\n", gitHubRepo},
        {"other remote only", "[remote \"upstream\"]\n\turl = https://github.com/owner/repo.git\n", std::nullopt},
        {"no url before the next section",
         "[remote \"origin\"]\n\tfetch = x\n[remote \"upstream\"]\n\turl = https://github.com/owner/repo.git\n",
         std::nullopt},
        {"first url decides", "[remote \"origin\"]\n\turl = https://example.com/a/b\n\turl = https://github.com/owner/repo\n",
         std::nullopt},
        {"url line without =", "[remote \"origin\"]\n\turl\n\turl = https://github.com/owner/repo\n", gitHubRepo},
        {"empty", "", std::nullopt},
    };
    for (const ConfigCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(originWithConfig(c.config), c.expected);
    }
}

TEST(GitHubRemoteTest, AValueWithEqualsSignsKeepsThem) {
    // The whole value after the first "=" reaches the URL parser.
    EXPECT_EQ(originWithConfig("[remote \"origin\"]\n\turl = https://github.com/owner/repo?x=1=2\n"), gitHubRepo);
    // Splitting the line at each "=" would cut this address off after "ow". In the case above, the
    // text after "?" is the query and leaves the path owner/repo as it is.
    EXPECT_EQ(originWithConfig("[remote \"origin\"]\n\turl = https://github.com/ow=ner/re=po\n"),
              (GitHubRemote{GitAuthProvider::github, "ow=ner", "re=po"}));
}

// Walks one folder through its states in turn: no ".git", ".git" as a file, ".git" as a folder
// with a good config, and the same config with a broken byte.
TEST(GitHubRemoteTest, OriginReadsTheRepositoryConfigFile) {
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    EXPECT_EQ(GitHubRemote::origin(scratch.path()), std::nullopt);

    // A linked work tree: ".git" is a file.
    QFile linked(scratch.filePath(".git"));
    ASSERT_TRUE(linked.open(QIODevice::WriteOnly));
    // The link names a folder that the test doesn't create, so following it finds no config and
    // the answer is empty.
    linked.write("gitdir: /elsewhere/.git/worktrees/x\n");
    linked.close();
    EXPECT_EQ(GitHubRemote::origin(scratch.path()), std::nullopt);
    // mkpath can't create a folder while a file holds the same name.
    QFile::remove(scratch.filePath(".git"));

    ASSERT_TRUE(QDir(scratch.path()).mkpath(".git"));
    QFile config(scratch.filePath(".git/config"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("[remote \"origin\"]\n\turl = git@gitlab.com:group/project.git\n");
    config.close();
    EXPECT_EQ(GitHubRemote::origin(scratch.path()), gitLabProject);

    // The same QFile is opened again. Truncating drops the GitLab config, so that only the new
    // text can decide the result.
    ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The escape ends at the backslash and stands for the single byte 0xFF, which never occurs in
    // valid UTF-8. The address would otherwise be accepted, so the empty result comes from that
    // byte alone.
    config.write("[remote \"origin\"]\n\turl = https://github.com/owner/repo\xff\n");
    config.close();
    EXPECT_EQ(GitHubRemote::origin(scratch.path()), std::nullopt);
}

TEST(GitHubRemoteTest, OriginURLIsAnyHostOrPathAndIsFoundFromALinkedWorkTree) {
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QDir root(scratch.path());
    // Creates the parent folders first, then replaces the file. The QFile closes, and so flushes,
    // at the end of the lambda, before a later line reads the file. An ASSERT in here leaves only
    // the lambda.
    auto write = [&](const QString& path, const QByteArray& text) {
        ASSERT_TRUE(root.mkpath(QFileInfo(root.filePath(path)).path()));
        QFile file(root.filePath(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    };
    write("main/.git/config", "[core]\n\tbare = false\n[remote \"origin\"]\n\turl = /srv/git/repo.git\n");
    // The path is relative to the folder of this file: "../.." from main/.git/worktrees/x leads to
    // main/.git, where the shared config lies.
    write("main/.git/worktrees/x/commondir", "../..\n");
    write("linked/.git", "gitdir: " + root.filePath("main/.git/worktrees/x").toUtf8() + "\n");

    EXPECT_EQ(GitHubRemote::originURL(root.filePath("main")), QStringLiteral("/srv/git/repo.git"));
    EXPECT_EQ(GitHubRemote::originURL(root.filePath("linked")), QStringLiteral("/srv/git/repo.git"));
    // A path is an origin, but on no provider.
    EXPECT_EQ(GitHubRemote::origin(root.filePath("linked")), std::nullopt);
    // An origin with an empty address counts as none, and the filled address of "upstream" must
    // not step in for it.
    write("main/.git/config", "[remote \"upstream\"]\n\turl = /srv/git/repo.git\n[remote \"origin\"]\n\turl =\n");
    EXPECT_EQ(GitHubRemote::originURL(root.filePath("main")), std::nullopt);
}

}  // namespace

}  // namespace git_hub_remote_tests
