/*
 * Checks how a finished git run is put into words and sorted into kinds of failure, using results
 * made by hand, so no git is started. The table tests list results beside the expected answers,
 * then loop over the rows and compare. A result is built from output, error text and exit code in
 * that order; both texts are strings, so swapping them would still compile and quietly test the
 * wrong stream. The signal that ended a run is no constructor argument here: it is assigned to
 * stopSignal afterwards, which is why those results are not const.
 */
#include <kelvane/GitCommand/CommandResult.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace command_result_tests {

using kelvane::CommandResult;

TEST(CommandResultTest, FailureDescriptionPrefersTrimmedStderrThenStdout) {
    struct Case {
        CommandResult result;
        std::string expected;
    };
    // The first row fills both streams, so it shows that the error text wins. Blank means more
    // than ASCII white space: in the last row a no-break space, a line separator and an
    // ideographic space are trimmed away too, and the sentence with the status is what remains.
    const std::vector<Case> cases{
        {{"out", "  fatal: bad\n", 1}, "fatal: bad"},
        {{"\n  useful output \n", " \t\n ", 1}, "useful output"},
        {{"", "", 128}, "Git exited with status 128."},
        {{"", "", -9}, "Git exited with status -9."},
        {{"\u00a0\u2028", "\u3000", 2}, "Git exited with status 2."},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result.failureDescription(), c.expected);

    // Ended by a signal: said so, after whatever git managed to say.
    CommandResult killed("", "", 137);
    // Exit code 137 is 128 + 9, the number a shell gives for death by signal 9. The expected
    // sentence names the signal and not 137, so stopSignal goes before the exit code.
    killed.stopSignal = 9;
    EXPECT_EQ(killed.failureDescription(), "Git was stopped by signal 9 (Killed).");
    CommandResult halfway("", "Counting objects: 10%\n", 143);
    halfway.stopSignal = 15;
    EXPECT_EQ(halfway.failureDescription(), "Counting objects: 10%\nGit was stopped by signal 15 (Terminated).");
}

TEST(CommandResultTest, PhraseTestsLookAtBothStreamsIgnoringCase) {
    struct Case {
        CommandResult result;
        bool conflict, emptyPick, pullReject;
    };
    // A row can be true in several columns: the empty cherry-pick message also holds the word
    // "conflict". In the third row a mere file name counts as a conflict although the exit code is
    // 0, so these methods judge the text alone and a caller has to look at the exit code itself.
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

TEST(CommandResultTest, FailureReasonKeepsGitsWordsWithoutMeterRedrawsOrEndlessLists) {
    const CommandResult hook{"", "lint failed: trailing space\n", 1};
    EXPECT_EQ(hook.failureReason(), "lint failed: trailing space");
    const CommandResult meter{"", "Counting objects:  50% (1/2)\rCounting objects: 100% (2/2), done.\r\n"
                                  "fatal: the remote end hung up unexpectedly\n", 128};
    // A bare carriage return means the line was drawn again, so of "50%" and "100%" only the later
    // text stays. The "\r\n" after "done." has to count as a line end; taken as a redraw it would
    // wipe out the 100% line.
    EXPECT_EQ(meter.failureReason(), "Counting objects: 100% (2/2), done.\nfatal: the remote end hung up unexpectedly");
    EXPECT_EQ(CommandResult("", "", 1).failureReason(), "Git exited with status 1.");

    // A hook that prints a thousand lines: what it says first and what git
    // says last are kept.
    std::string many = "first complaint\n";
    for (int i = 0; i < 1000; ++i) many += "line " + std::to_string(i) + "\n";
    many += "fatal: the last word\n";
    // The input is 1002 lines: the complaint, 1000 numbered lines and the fatal one. Both ends
    // must survive, an ellipsis must mark the gap, and fewer than 30 line feeds may be left.
    const std::string reason = CommandResult("", many, 1).failureReason();
    EXPECT_TRUE(reason.starts_with("first complaint\nline 0\n")) << reason;
    EXPECT_TRUE(reason.ends_with("line 999\nfatal: the last word")) << reason;
    EXPECT_NE(reason.find("\u2026"), std::string::npos);
    EXPECT_LT(std::count(reason.begin(), reason.end(), '\n'), 30);
}

TEST(CommandResultTest, RefusalsTheApplicationActsOnAreToldApartHere) {
    struct Case {
        CommandResult result;
        bool notARepository, wouldOverwrite;
    };
    const std::vector<Case> cases{
        {{"", "fatal: not a git repository (or any of the parent directories): .git\n", 128}, true, false},
        {{"", "FATAL: NOT A GIT REPOSITORY", 128}, true, false},
        {{"", "fatal: this operation must be run in a work tree\n", 128}, true, false},
        {{"", "fatal: bad revision 'x'\n", 128}, false, false},
        {{"", "error: Your local changes to the following files would be overwritten by checkout:\n\ta\n", 1},
         false, true},
        {{"", "error: The following untracked working tree files would be overwritten by merge:\n\tb\n", 1},
         false, true},
        {{"", "CONFLICT (content): Merge conflict in a\n", 1}, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result.indicatesNotARepository(), c.notARepository) << c.result.standardError;
        EXPECT_EQ(c.result.indicatesLocalChangesWouldBeOverwritten(), c.wouldOverwrite) << c.result.standardError;
    }
}

TEST(CommandResultTest, AStalledRemoteIsToldApartFromOtherNetworkFailures) {
    // The exit code is 128 in every row, so only the wording can tell a stall from a refused
    // connection or a failed login. The first three rows are worded by different sources: a
    // transfer that is too slow, a timed-out request and a silent ssh server.
    const std::vector<std::pair<CommandResult, bool>> cases{
        {{"", "fatal: unable to access 'http://h/r.git/': Operation too slow. Less than 1 bytes/sec transferred "
              "the last 60 seconds", 128}, true},
        {{"", "error: RPC failed; curl 28 Operation timed out after 60000 milliseconds", 128}, true},
        {{"", "Timeout, server example.com not responding.\nfatal: Could not read from remote repository.", 128}, true},
        {{"", "fatal: unable to access 'https://127.0.0.1:1/r.git/': Failed to connect to 127.0.0.1 port 1", 128}, false},
        {{"", "fatal: Authentication failed for 'https://h/r.git/'", 128}, false},
    };
    for (const auto& [result, stalled] : cases) EXPECT_EQ(result.indicatesStall(), stalled) << result.standardError;
}

TEST(CommandResultTest, CaseFoldingWorksOnNonAsciiText) {
    // "KONFLIKT" must not match, while "CONFLICT" must still be found after letters that take
    // several bytes and before "ß", which full case folding turns into two letters.
    CommandResult result{"Ärger: KONFLIKT — CONFLICT in straße.txt", "", 1};
    EXPECT_TRUE(result.indicatesConflict());
    EXPECT_FALSE(result.indicatesPullReject());
}

}  // namespace command_result_tests
