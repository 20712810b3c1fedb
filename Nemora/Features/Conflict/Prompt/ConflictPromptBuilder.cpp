/*
 * Assembles the text of one resolution request in a fixed order: file, branches and operation, the
 * background sections, each conflict in marker form with its surrounding lines, and a closing
 * instruction with the numbers to answer. Everything passes through one writer that separates the
 * lines. Background that is absent or empty leaves no header behind. The branch names, or their
 * fallbacks, are reused in headings and markers, so a side is called the same throughout.
 */
#include "Features/Conflict/Prompt/ConflictPromptBuilder.h"

#include <cstddef>
#include <string_view>

namespace nemora {

namespace {

// Writes the line feed before each line except the first, so the text has no extra one at its end.
// The flag is needed because an empty first line leaves the text empty too, and the second line
// must still be separated from it.
class PromptWriter {
public:
    void line(std::string_view text) {
        if (!first_) text_ += '\n';
        first_ = false;
        text_ += text;
    }
    void lines(const std::vector<std::string>& texts) {
        for (const auto& text : texts) line(text);
    }
    // A header, its text and an empty line; nothing for an absent or empty text.
    void section(std::string_view header, const std::optional<std::string>& text) {
        if (!text || text->empty()) return;
        line(header);
        line(*text);
        line("");
    }
    // Moves the text out, so it is the last call on a writer.
    std::string take() { return std::move(text_); }

private:
    std::string text_;
    bool first_ = true;
};

// Trailing slashes go first, so `src/ui/` gives `ui`; a name without a slash comes back whole, and
// a lone `/` stays as it is.
std::string lastPathComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos || path.size() == 1) return std::string(path);
    return std::string(path.substr(slash + 1));
}

}  // namespace

std::string ConflictPromptBuilder::operationLine(std::optional<kelvane::ConflictOperation> operation) {
    using kelvane::ConflictOperation;
    // No operation stands for a stash, which has no enumerator of its own here.
    if (!operation) {
        return "Operation: applying a stash (HEAD is the user's branch; the incoming side is the stashed change)";
    }
    switch (*operation) {
    case ConflictOperation::merge:
        return "Operation: merge (HEAD is the user's branch; the incoming side is the branch being merged in)";
    case ConflictOperation::cherryPick:
        return "Operation: cherry-pick (HEAD is the user's branch; the incoming side is the commit being picked)";
    case ConflictOperation::revert:
        return "Operation: revert (HEAD is the user's branch; the incoming side undoes an earlier commit)";
    // Rebase turns the roles around: the user's own work is on the incoming side, whereas in the
    // other cases HEAD is the user's branch. Wording it like the others would tell the model to
    // treat the wrong side as the user's.
    case ConflictOperation::rebase:
        return "Operation: rebase (HEAD is the branch being replayed onto; the incoming side is the user's own "
               "commit being replayed)";
    }
    // Reached when the value matches none of the cases above; the prompt then has an empty line in
    // this place.
    return {};
}

std::string ConflictPromptBuilder::buildPrompt(const ConflictPromptInput& input) {
    const std::string ours = input.oursBranch.value_or("HEAD");
    const std::string theirs = input.theirsBranch.value_or("incoming");
    const std::size_t count = input.hunks.size();

    PromptWriter prompt;
    prompt.line("Resolve " + std::to_string(count) + " conflict(s) in file: " + lastPathComponent(input.filePath));
    prompt.line("HEAD branch (ours): " + ours);
    prompt.line("Incoming branch (theirs): " + theirs);
    prompt.line(operationLine(input.operation));
    prompt.line("");

    prompt.section("The incoming commit's own change to this file, against its parent:", input.incomingChange);
    prompt.section("Commits on HEAD's side (" + ours +
                       ") that changed this file since the sides diverged, newest first:",
                   input.sideHistories.ours);
    prompt.section("Commits on the incoming side (" + theirs +
                       ") that changed this file since the sides diverged, newest first:",
                   input.sideHistories.theirs);
    prompt.section("HEAD's (" + ours + ") change to the whole file since the common base:", input.sideChanges.ours);
    prompt.section("The incoming side's (" + theirs + ") change to the whole file since the common base:",
                   input.sideChanges.theirs);
    // The quoted form mirrors the gap line that ConflictDocumentContext writes into the skeleton,
    // so the two have to change together.
    prompt.section("The file outside the conflicts, with a placeholder for each block; ranges far from any conflict "
                   "are shortened to `[… N lines omitted …]`.",
                   input.fileSkeleton);

    const HunkContext noContext;
    for (std::size_t k = 0; k < count; ++k) {
        const ConflictHunk& hunk = input.hunks[k];
        // Contexts are matched to hunks by position; a hunk past the end of a shorter list is
        // shown without surrounding lines.
        const HunkContext& context = k < input.hunkContext.size() ? input.hunkContext[k] : noContext;
        prompt.line("--- Conflict " + std::to_string(k + 1) + " ---");
        if (!context.before.empty()) {
            prompt.line("Context before (already in the file):");
            prompt.lines(context.before);
        }
        prompt.line("<<<<<<< " + ours);
        prompt.line(hunk.ours);
        // An empty base and a missing one are told apart. The first says that the common version
        // had nothing here, the second that its content is not known, and the model should not
        // take one for the other.
        if (!hunk.base.empty()) {
            prompt.line("||||||| base");
            prompt.line(hunk.base);
        } else if (hunk.hasBaseSection()) {
            prompt.line("||||||| base (empty)");
        } else {
            prompt.line("||||||| base (unavailable)");
        }
        prompt.line("=======");
        prompt.line(hunk.theirs);
        prompt.line(">>>>>>> " + theirs);
        if (!context.after.empty()) {
            prompt.line("Context after (already in the file):");
            prompt.lines(context.after);
        }
        prompt.line("");
    }

    // For three conflicts this gives "1, 2, 3", the same numbers as in the headings above.
    std::string numbers;
    for (std::size_t k = 1; k <= count; ++k) {
        if (k > 1) numbers += ", ";
        numbers += std::to_string(k);
    }
    prompt.line("Resolve conflicts " + numbers + " above, with exactly one entry for each of those numbers.");
    return prompt.take();
}

}  // namespace nemora
