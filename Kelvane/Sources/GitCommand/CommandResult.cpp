/*
 * Turns the text and exit code of a finished git run into a message and yes/no answers, found by
 * searching both streams for English phrases, which hold because GitCommand::environment sets
 * LC_ALL to C.
 */
#include "GitCommand/CommandResult.h"

#include "Extensions/StringExtensions.h"

namespace kelvane {

std::string CommandResult::failureDescription() const {
    // Whitespace-only text counts as empty, so a blank error stream falls through to standard
    // output; with both blank, exit code 128 gives "Git exited with status 128."
    if (auto err = trimmed(standardError); !err.empty()) return err;
    if (auto out = trimmed(standardOutput); !out.empty()) return out;
    return "Git exited with status " + std::to_string(exitCode) + ".";
}

bool CommandResult::combinedContainsAny(std::initializer_list<const char*> phrases) const {
    const std::string combined = standardError + standardOutput;
    for (const char* phrase : phrases) {
        if (containsCaseInsensitive(combined, phrase)) return true;
    }
    return false;
}

bool CommandResult::indicatesConflict() const {
    return combinedContainsAny({"conflict"});
}

bool CommandResult::indicatesEmptyCherryPick() const {
    return combinedContainsAny({"previous cherry-pick is now empty", "nothing to commit, working tree clean"});
}

bool CommandResult::indicatesMissingCredentials() const {
    return combinedContainsAny({"authentication failed", "could not read username", "could not read password"});
}

bool CommandResult::indicatesPullReject() const {
    // The stem "diverg" matches both "diverged" and "divergent".
    return combinedContainsAny({"diverg", "non-fast-forward", "would clobber", "need to specify how to reconcile",
                                "not possible to fast-forward"});
}

}  // namespace kelvane

namespace kelvane {

// Case matters here, unlike in combinedContainsAny: "conflict" does not match "CONFLICT".
bool CommandResult::outputContainsAny(std::initializer_list<std::string_view> phrases) const {
    const std::string combined = standardError + standardOutput;
    for (std::string_view phrase : phrases) {
        if (combined.find(phrase) != std::string::npos) return true;
    }
    return false;
}

}  // namespace kelvane
