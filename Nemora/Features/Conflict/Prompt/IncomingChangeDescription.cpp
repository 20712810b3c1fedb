/*
 * Renders a commit's change to one file in the style of a unified diff, with an optional title on
 * top, and passes the result to the shared limiter, which cuts a text that is too long and adds
 * the truncation line.
 */
#include "Features/Conflict/Prompt/IncomingChangeDescription.h"

#include "Features/Conflict/Prompt/PromptTextLimit.h"

namespace nemora {

std::optional<std::string> IncomingChangeDescription::render(const std::optional<std::string>& commitTitle,
                                                             const std::vector<kelvane::DiffHunk>& hunks,
                                                             std::size_t maxCharacters) {
    if (hunks.empty()) return std::nullopt;
    std::string text;
    bool any = false;
    if (commitTitle && !commitTitle->empty()) {
        text = "Incoming commit: " + *commitTitle;
        any = true;
    }
    for (const auto& hunk : hunks) {
        // `any` tells whether something has been written: without a title, the first header must
        // not follow a line feed.
        if (any) text += '\n';
        text += hunk.header;
        any = true;
        for (const auto& diffLine : hunk.lines) {
            text += '\n';
            switch (diffLine.type) {
            case kelvane::DiffLine::LineType::added: text += '+'; break;
            case kelvane::DiffLine::LineType::removed: text += '-'; break;
            case kelvane::DiffLine::LineType::unchanged: text += ' '; break;
            }
            // A line's text is split over its segments, which join without a separator.
            for (const auto& segment : diffLine.segments) text += segment.text;
        }
    }
    return PromptTextLimit::capped(std::move(text), maxCharacters, "[… diff truncated …]");
}

}  // namespace nemora
