/*
 * Turns the text, exit code and signal of a finished git run into messages and yes-or-no answers
 * about why it failed. The messages build on each other: the short reason is cut from the full
 * description, which prefers git's own words to a bare status. The yes-or-no answers are phrase
 * searches over both outputs joined, so they depend on git's wording and do not look at the exit
 * code. Nothing here changes the result, so calls can come in any order.
 */
#include <kelvane/GitCommand/CommandResult.h>

#include <kelvane/Extensions/StringExtensions.h>

#include <cstring>
#include <vector>

namespace kelvane {

std::string CommandResult::failureDescription() const {
    std::string words = trimmed(standardError);
    // Standard error holding only white space counts as empty, so standard output gets its turn.
    if (words.empty()) words = trimmed(standardOutput);
    // Tested before the words are returned, or a killed git that had already printed something
    // would hide the signal. The words come first, then the stop on a line of its own.
    if (stopSignal != 0) {
        std::string stop = "Git was stopped by signal " + std::to_string(stopSignal);
        if (const char* name = strsignal(stopSignal)) stop += std::string(" (") + name + ")";
        stop += ".";
        return words.empty() ? stop : words + "\n" + stop;
    }
    if (!words.empty()) return words;
    return "Git exited with status " + std::to_string(exitCode) + ".";
}

std::string CommandResult::failureReason() const {
    constexpr std::size_t keptAtEachEnd = 12;
    const std::string whole = failureDescription();
    std::vector<std::string> lines;
    std::string_view rest(whole);
    while (true) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A meter git redrew with carriage returns: only its last state counts.
        if (const std::size_t redraw = line.rfind('\r'); redraw != std::string_view::npos) {
            // With trailing returns already gone, "10%\r50%\r100%\r" leaves "100%" here; stripping
            // them later would leave an empty line.
            line = line.substr(redraw + 1);
        }
        lines.emplace_back(line);
        // Must come before the next step: npos + 1 wraps to 0, and the loop would start over on
        // the same text.
        if (end == std::string_view::npos) break;
        rest = rest.substr(end + 1);
    }
    // Up to 25 lines stay whole, since cutting a single line to put the ellipsis in its place
    // saves nothing. With 26, two lines go and 12 + 1 + 12 = 25 remain.
    if (lines.size() > 2 * keptAtEachEnd + 1) {
        lines.erase(lines.begin() + keptAtEachEnd, lines.end() - keptAtEachEnd);
        lines.insert(lines.begin() + keptAtEachEnd, "\u2026");
    }
    std::string reason;
    for (const std::string& line : lines) {
        if (!reason.empty()) reason.push_back('\n');
        reason += line;
    }
    return reason;
}

bool CommandResult::indicatesNotARepository() const {
    return combinedContainsAny({"not a git repository", "must be run in a work tree"});
}

bool CommandResult::indicatesLocalChangesWouldBeOverwritten() const {
    return combinedContainsAny({"would be overwritten by"});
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

bool CommandResult::indicatesAuthenticationFailure() const {
    return indicatesMissingCredentials() ||
           combinedContainsAny({"permission denied", "host key verification failed"});
}

std::string CommandResult::authenticationFailureReason() const {
    static constexpr std::string_view leads[] = {"fatal: ", "remote: ", "error: "};
    static constexpr std::string_view telling[] = {"authentication failed", "could not read username",
                                                   "could not read password", "permission denied",
                                                   "host key verification failed", "denied"};
    std::vector<std::string> lines;
    std::string_view rest(standardError);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string line = trimmed(std::string(rest.substr(0, end)));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // Each lead is tried once, in array order: "fatal: remote: x" becomes "x", but "error:
        // fatal: x" keeps "fatal: x".
        for (std::string_view lead : leads) {
            if (line.starts_with(lead)) line = trimmed(line.substr(lead.size()));
        }
        if (!line.empty()) lines.push_back(std::move(line));
    }
    // Phrases form the outer loop, so an earlier phrase beats an earlier line: "access denied"
    // followed by "Authentication failed" returns the second. The broad "denied" therefore has to
    // stay last.
    for (std::string_view phrase : telling) {
        for (const std::string& line : lines) {
            if (containsCaseInsensitive(line, std::string(phrase))) return line;
        }
    }
    return lines.empty() ? std::string() : lines.back();
}

bool CommandResult::indicatesStall() const {
    return combinedContainsAny({"Operation too slow", "Operation timed out", "Timeout, server"});
}

bool CommandResult::indicatesPullReject() const {
    // The stem "diverg" matches "diverged" and "divergent" alike.
    return combinedContainsAny({"diverg", "non-fast-forward", "would clobber", "need to specify how to reconcile",
                                "not possible to fast-forward"});
}

}  // namespace kelvane

namespace kelvane {

// An empty list gives false, while an empty phrase matches any output.
bool CommandResult::outputContainsAny(std::initializer_list<std::string_view> phrases) const {
    const std::string combined = standardError + standardOutput;
    for (std::string_view phrase : phrases) {
        if (combined.find(phrase) != std::string::npos) return true;
    }
    return false;
}

}  // namespace kelvane
