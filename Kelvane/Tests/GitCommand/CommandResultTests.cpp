#include "GitCommand/CommandResult.h"

#include <gtest/gtest.h>

// Named apart so that the unity build can join it with other tests.
namespace command_result_tests {

using kelvane::CommandResult;

TEST(CommandResultTest, FailureDescriptionPrefersTrimmedStderrThenStdout) {
    struct Case {
        CommandResult result;
        std::string expected;
    };
    const std::vector<Case> cases{
        {{"out", "  fatal: bad\n", 1}, "fatal: bad"},
        {{"\n  useful output \n", " \t\n ", 1}, "useful output"},
        {{"", "", 128}, "Git exited with status 128."},
        {{"", "", -9}, "Git exited with status -9."},
        {{"\u00a0\u2028", "\u3000", 2}, "Git exited with status 2."},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result.failureDescription(), c.expected);
}

TEST(CommandResultTest, PhraseTestsLookAtBothStreamsIgnoringCase) {
    struct Case {
        CommandResult result;
        bool conflict, emptyPick, pullReject;
    };
    const std::vector<Case> cases{
        {{"CONFLICT (content): Merge conflict in a.txt\n", "", 1}, true, false, false},
        {{"", "Conflict", 1}, true, false, false},
        {{"conflict-notes.txt\n", "", 0}, true, false, false},
        {{"", "The previous cherry-pick is now empty, possibly due to conflict resolution.", 1}, true, true, false},
        {{"nothing to commit, working tree clean\n", "", 1}, false, true, false},
        {{"", "Your branch and 'origin/main' have diverged", 1}, false, false, true},
        {{"", "fatal: Not possible to fast-forward, aborting.", 128}, false, false, true},
        {{"", "! [rejected] main -> main (non-fast-forward)", 1}, false, false, true},
        {{"", "hint: You have divergent branches and need to specify how to reconcile them.", 128}, false, false, true},
        {{"", "error: would clobber existing tag", 1}, false, false, true},
        {{"", "Fast-forward", 0}, false, false, false},
        // A phrase split across the end of stderr and the start of stdout still counts.
        {{"flict in a", "CON", 1}, true, false, false},
        {{"ERGED", "DIV", 1}, false, false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result.indicatesConflict(), c.conflict) << c.result.standardError << c.result.standardOutput;
        EXPECT_EQ(c.result.indicatesEmptyCherryPick(), c.emptyPick) << c.result.standardError << c.result.standardOutput;
        EXPECT_EQ(c.result.indicatesPullReject(), c.pullReject) << c.result.standardError << c.result.standardOutput;
    }
}

TEST(CommandResultTest, CaseFoldingWorksOnNonAsciiText) {
    CommandResult result{"Ärger: KONFLIKT — CONFLICT in straße.txt", "", 1};
    EXPECT_TRUE(result.indicatesConflict());
    EXPECT_FALSE(result.indicatesPullReject());
}

}  // namespace command_result_tests
