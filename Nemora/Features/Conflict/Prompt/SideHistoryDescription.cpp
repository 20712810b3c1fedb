/*
 * Builds the history text in two stages: describe formats one commit, and render joins the results
 * with line breaks. The commit and body line limits apply first, the character cap last on the
 * joined text, so a cut can fall inside a commit.
 */
#include "Features/Conflict/Prompt/SideHistoryDescription.h"

#include "Core/Domain/Conflict/ConflictParser.h"
#include "Features/Conflict/Prompt/PromptTextLimit.h"

#include <kelvane/Extensions/StringExtensions.h>

#include <algorithm>

namespace nemora {

namespace {

constexpr std::size_t bodyLineLimit = 6;
constexpr std::size_t commitLimit = 20;

bool isBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
}

}  // namespace

std::string SideHistoryDescription::describe(const kelvane::Commit& commit) {
    std::string head = kelvane::shortHash(commit.id) + " " + commit.title;
    // Trimming the whole body first keeps leading blank lines from using up the six-line limit.
    const auto bodyLines = ConflictParser::splitLines(kelvane::trimmed(commit.body));
    std::string indented;
    for (std::size_t index = 0; index < std::min(bodyLines.size(), bodyLineLimit); ++index) {
        if (index > 0) indented += '\n';
        indented += "    " + bodyLines[index];
    }
    // An empty body may leave nothing here or only the four spaces of indent. Both count as blank,
    // since all_of is true for an empty range.
    if (isBlank(indented)) return head;
    return head + "\n" + indented;
}

std::optional<std::string> SideHistoryDescription::render(const std::vector<kelvane::Commit>& commits,
                                                          std::size_t maxCharacters) {
    if (commits.empty()) return std::nullopt;
    std::string text;
    for (std::size_t index = 0; index < std::min(commits.size(), commitLimit); ++index) {
        if (index > 0) text += '\n';
        text += describe(commits[index]);
    }
    return PromptTextLimit::capped(std::move(text), maxCharacters, "[… history truncated …]");
}

}  // namespace nemora
