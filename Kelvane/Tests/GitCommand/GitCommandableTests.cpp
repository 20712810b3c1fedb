/*
 * Checks that a runner which implements just run() gets a working streamCommits(): the log command
 * goes through run(), its output is parsed into commits, and a failed exit reaches the caller as a
 * GitError from next().
 */
#include <kelvane/GitCommand/GitCommandable.h>

#include <kelvane/GitCommand/GitError.h>

#include <gtest/gtest.h>

namespace git_commandable_tests {

using kelvane::CommandResult;
using kelvane::GitCommand;
using kelvane::GitCommandable;
using kelvane::GitError;

namespace {

// A runner double that answers every command with one canned result.
class CannedRunner : public GitCommandable {
public:
    explicit CannedRunner(CommandResult result) : result_(std::move(result)) {}
    CommandResult run(const GitCommand& command, const base::CancellationToken&) override {
        arguments = command.arguments();
        return result_;
    }
    std::vector<std::string> arguments;

private:
    CommandResult result_;
};

}  // namespace

TEST(GitCommandableTest, TheDefaultCommitStreamRunsTheLogAndParsesIt) {
    using namespace std::string_literals;
    const std::string id(40, 'a');
    // The s suffix keeps the NULs between fields, which a plain C string would end at. An octal
    // escape takes up to three digits, so \0001 is a NUL followed by the digit 1.
    const std::string record = id + "\0\0"s + std::string(40, 'e') + "\0A\0a@x\0001\0C\0c@x\0002\0Title\0Body\nmore body\n\0"s;
    CannedRunner runner(CommandResult(record, "", 0));
    auto stream = runner.streamCommits(5, {"refs/stash"});
    auto commit = stream.next();
    ASSERT_TRUE(commit);
    EXPECT_EQ(commit->id, id);
    EXPECT_EQ(commit->body, "Body");
    EXPECT_EQ(stream.next(), std::nullopt);
    EXPECT_EQ(runner.arguments, GitCommand(GitCommand::Log{5, {"refs/stash"}}).arguments());

    CannedRunner failing(CommandResult("", "fatal: bad revision\n", 128));
    // Called outside the try block: the failure has to wait for next().
    auto failed = failing.streamCommits(5, {});
    try {
        failed.next();
        FAIL() << "a failed log streamed without error";
    } catch (const GitError& error) {
        EXPECT_EQ(error.kind(), GitError::Case::logFailed);
        EXPECT_EQ(error.value(), "fatal: bad revision\n");
    }
}

}  // namespace git_commandable_tests
