#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace kelvane {

// What one run of git leaves behind. Both texts are untrimmed UTF-8 with
// invalid sequences replaced, except the standard output of a command whose
// output is bytes (GitCommand::outputIsBytes), which is kept as git wrote it.
// (`stdout`/`stderr` are macros in C, hence the longer field names.)
struct CommandResult {
    std::string standardOutput;
    std::string standardError;
    int exitCode = 0;
    // The signal that ended git (its exit code is then 128 plus it); 0 when
    // git exited by itself.
    int stopSignal = 0;

    CommandResult() = default;
    CommandResult(std::string out, std::string err, int code)
        : standardOutput(std::move(out)), standardError(std::move(err)), exitCode(code) {}

    bool succeeded() const { return exitCode == 0; }

    // Trimmed standard error, else trimmed standard output, else a generic
    // text; a git ended by a signal is said to have been stopped by it.
    std::string failureDescription() const;
    // What the user is shown of git's words for a failure: failureDescription
    // with each progress meter reduced to its last redraw, and a long text
    // cut to its first and last lines (where git and hooks say why).
    std::string failureReason() const;

    // Phrase tests on standard error followed directly by standard output. They
    // look at text only; callers consult them after a failure.
    bool indicatesConflict() const;
    bool indicatesEmptyCherryPick() const;
    bool indicatesPullReject() const;
    // git gave up on a remote that sent nothing for the runner's stall bound
    // (curl's low-speed limit, ssh's keep-alive).
    bool indicatesStall() const;
    // git could not sign in: no credentials to give (prompts are off) or the
    // server refused them. Any letter case.
    bool indicatesMissingCredentials() const;
    // Missing credentials, or ssh turned away ("Permission denied
    // (publickey)", an unknown host key in batch mode).
    bool indicatesAuthenticationFailure() const;
    // The line of standard error that says why signing in failed, without
    // git's "fatal: " or "remote: " lead; the last fatal line when none says.
    std::string authenticationFailureReason() const;

    // git found no repository in the folder, or the folder is not a work tree.
    bool indicatesNotARepository() const;
    // git refused because uncommitted changes or untracked files would be
    // overwritten (a checkout, merge or stash apply); it changed nothing.
    bool indicatesLocalChangesWouldBeOverwritten() const;

    // Plain, case-sensitive search for any phrase in standard error followed
    // directly by standard output, as the operations classify their failures.
    bool outputContainsAny(std::initializer_list<std::string_view> phrases) const;

private:
    bool combinedContainsAny(std::initializer_list<const char*> phrases) const;
};

}  // namespace kelvane
