/*
 * Runs command argument lists through real git in a test repository to check that odd names and
 * user settings do not change what a command means. Paths and URLs shaped like options must arrive
 * as plain operands, while branch, tag and commit names of that shape are rejected by validate()
 * before git starts. The rest checks that erasing a credential touches one account and that parsed
 * output ignores the user's configuration.
 */
#include <kelvane/GitCommand/GitCommand.h>
#include <kelvane/GitCommand/GitError.h>
#include "Support/GitFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace hostile_name_tests {

using kelvane::GitCommand;
using kelvane::GitError;
using kelvane::testing::GitFixture;
using kelvane::testing::ProcessOutput;

namespace {

// Validates and runs a command's argument list with real git, the way the
// engine does, without a shell.
ProcessOutput runChecked(const GitFixture& fixture, const GitCommand& command) {
    // Throws GitError for a name it refuses, so git is not started in that case.
    command.validate();
    return fixture.git(command.arguments(), command.stdinData().value_or(""));
}

}  // namespace

TEST(HostileNameTest, PathsShapedLikeOptionsStayPathsInEveryDiffForm) {
    GitFixture fixture;
    fixture.commitFile("--output=x", "one\n", "add odd file");
    fixture.write("--output=x", "two\n");

    ProcessOutput unstaged = runChecked(fixture, GitCommand::Diff{"--output=x"});
    EXPECT_EQ(unstaged.exitCode, 0) << unstaged.err;
    EXPECT_NE(unstaged.out.find("+two"), std::string::npos);

    // Once staged, the change is gone from the unstaged diff, so the second flag selects the index
    // side instead.
    fixture.gitOK({"add", "--", "--output=x"});
    ProcessOutput staged = runChecked(fixture, GitCommand::Diff{"--output=x", true});
    EXPECT_NE(staged.out.find("+two"), std::string::npos);

    fixture.write("--stat", "new\n");
    ProcessOutput untracked = runChecked(fixture, GitCommand::Diff{"--stat", false, true});
    EXPECT_NE(untracked.out.find("+new"), std::string::npos) << untracked.err;

    // Read as an option, --output=x would make git write its diff into a file named x.
    EXPECT_FALSE(fixture.exists("x")) << "a path was read as --output";
}

TEST(HostileNameTest, RefNamesShapedLikeOptionsNeverReachGit) {
    GitFixture fixture;
    fixture.commitFile("a.txt", "a\n", "first");
    fixture.gitOK({"tag", "keep"});
    const std::string before = fixture.gitOK({"show-ref"});

    // Without the check, CreateTag{"--delete", "keep"} could reach git as a request to delete the
    // tag made above. MoveTag has a good tag and a bad target, so the second operand is checked as
    // well.
    const std::vector<GitCommand> hostile{
        GitCommand::Checkout{"-x"},
        GitCommand::DeleteBranch{"-x", true},
        GitCommand::DeleteTag{"--delete"},
        GitCommand::CreateTag{"--delete", "keep"},
        GitCommand::MoveTag{"keep", "--points-at"},
        GitCommand::ResetToCommit{kelvane::ResetMode::hard, "--merge"},
        GitCommand::Merge{"--abort"},
    };
    for (const auto& command : hostile) {
        EXPECT_THROW(runChecked(fixture, command), GitError) << command.caseName();
    }
    EXPECT_EQ(fixture.gitOK({"show-ref"}), before);
}

TEST(HostileNameTest, CloneUrlShapedLikeAnOptionIsOnlyEverAUrl) {
    GitFixture fixture;
    const auto marker = fixture.root() / "pwned";
    GitCommand clone = GitCommand::Clone{"--upload-pack=touch " + marker.string(), (fixture.root() / "dest").string()};
    // validate() is not called here, so the argument list alone has to keep the URL from being
    // read as an option.
    ProcessOutput result = fixture.gitIn(fixture.root(), clone.arguments());
    EXPECT_NE(result.exitCode, 0);
    EXPECT_NE(result.err.find("does not exist"), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(marker)) << "the URL ran as --upload-pack";
}

TEST(HostileNameTest, CredentialEraseForgetsOnlyTheNamedAccount) {
    GitFixture fixture;
    fixture.gitOK({"config", "--global", "credential.helper", "store"});
    // Both accounts are on one host, so an erase that matched on the host alone would remove bob
    // too.
    for (const char* user : {"alice", "bob"}) {
        auto approve = GitCommand{GitCommand::CredentialApprove{"github.com", user, std::string("pw-") + user}};
        EXPECT_EQ(runChecked(fixture, approve).exitCode, 0);
    }
    auto erase = GitCommand{GitCommand::CredentialErase{"github.com", "alice"}};
    ProcessOutput result = runChecked(fixture, erase);
    EXPECT_EQ(result.exitCode, 0) << result.err;

    std::ifstream store(fixture.home() / ".git-credentials");
    std::string contents((std::istreambuf_iterator<char>(store)), std::istreambuf_iterator<char>());
    EXPECT_EQ(contents.find("alice"), std::string::npos) << contents;
    EXPECT_NE(contents.find("bob:pw-bob@github.com"), std::string::npos) << contents;
}

TEST(HostileNameTest, UserSettingsNeverChangeTheOutputWeParse) {
    GitFixture fixture;
    fixture.gitOK({"config", "--global", "color.ui", "always"});
    fixture.gitOK({"config", "--global", "color.diff", "always"});
    fixture.gitOK({"config", "--global", "diff.noprefix", "true"});
    fixture.commitFile("a.txt", "one\n", "first");
    fixture.write("a.txt", "two\n");

    GitCommand diff = GitCommand::Diff{"a.txt"};
    // The env program sets the command's variables and then starts git, so they have to stand
    // before the word git.
    std::vector<std::string> env{"env"};
    for (const auto& [name, value] : diff.environment()) env.push_back(name + "=" + value);
    env.push_back("git");
    for (const auto& argument : diff.arguments()) env.push_back(argument);
    ProcessOutput result = kelvane::testing::runProcess(env, fixture.repo());
    // An escape byte would mean colour codes got through; the next check needs the a/ and b/
    // prefixes that diff.noprefix removes.
    EXPECT_EQ(result.out.find('\x1b'), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("--- a/a.txt\n+++ b/a.txt\n"), std::string::npos) << result.out;
}

}  // namespace hostile_name_tests
