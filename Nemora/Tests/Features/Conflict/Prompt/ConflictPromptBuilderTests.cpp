/*
 * Pins the exact text that ConflictPromptBuilder makes from a ConflictPromptInput, so a changed
 * word, section order or blank line fails here. The hunk() helper builds the conflicts, and the
 * tests put them into an input, add optional sections and compare the whole prompt. One input
 * fills nearly every section and the other leaves many out, so together they show which headings
 * vanish when their data is missing. The last two tests look at the operation sentence and at the
 * shortened path on their own.
 */
#include "Features/Conflict/Prompt/ConflictPromptBuilder.h"

#include "Core/Domain/Conflict/ConflictParser.h"

#include <gtest/gtest.h>

#include <string>

namespace conflict_prompt_builder_tests {

using namespace nemora;
using kelvane::ConflictOperation;

namespace {

// The line vectors are filled only for non-empty text, so an empty side has no lines at all,
// whatever splitLines would return for an empty string. baseLabel tells apart two hunks that both
// have an empty base: with a label the base section exists but holds nothing, without one there
// was no base section.
ConflictHunk hunk(int id, const std::string& ours, const std::string& theirs, const std::string& base,
                  std::optional<std::string> baseLabel) {
    ConflictHunk result;
    result.id = id;
    result.ours = ours;
    result.theirs = theirs;
    result.base = base;
    if (!ours.empty()) result.oursLineTexts = ConflictParser::splitLines(ours);
    if (!theirs.empty()) result.theirsLineTexts = ConflictParser::splitLines(theirs);
    if (!base.empty()) result.baseLineTexts = ConflictParser::splitLines(base);
    result.oursLabel = "HEAD";
    // This text must not reach the prompt. The expected markers name the incoming side by
    // theirsBranch, or by "incoming" when no branch is set.
    result.theirsLabel = "label-git-wrote";
    result.baseLabel = std::move(baseLabel);
    return result;
}

}  // namespace

TEST(ConflictPromptBuilderTest, OneHunkWithBranchNamesAndEverySection) {
    ConflictPromptInput input;
    input.hunks = {hunk(0, "mine", "yours", "old", "merged common ancestors")};
    input.oursBranch = "feature/login";
    input.theirsBranch = "main";
    input.filePath = "src/app/main.c";
    input.operation = ConflictOperation::merge;
    input.hunkContext = {{{"int a;", "int b;"}, {"return 0;"}}};
    input.fileSkeleton = "top\n[conflict block 1 — see below]";
    input.incomingChange = "Incoming commit: Fix\n@@ -1 +1 @@ \n-a\n+b";
    // In both pairs the first entry is HEAD's side and the second the incoming side. The empty
    // string here and the nullopt in sideChanges must have the same effect, which is that the
    // incoming side gets no heading.
    input.sideHistories = {"abc1234 Ours", ""};  // an empty text has no section
    input.sideChanges = {"@@ -1 +1 @@\n-x\n+y", std::nullopt};

    // The hunk's id is 0, yet the prompt calls it conflict 1 in its heading and in the closing
    // line. The base label's own wording is dropped too: the marker reads "||||||| base".
    EXPECT_EQ(ConflictPromptBuilder::buildPrompt(input),
              "Resolve 1 conflict(s) in file: main.c\n"
              "HEAD branch (ours): feature/login\n"
              "Incoming branch (theirs): main\n"
              "Operation: merge (HEAD is the user's branch; the incoming side is the branch being merged in)\n"
              "\n"
              "The incoming commit's own change to this file, against its parent:\n"
              "Incoming commit: Fix\n"
              "@@ -1 +1 @@ \n"
              "-a\n"
              "+b\n"
              "\n"
              "Commits on HEAD's side (feature/login) that changed this file since the sides diverged, newest first:\n"
              "abc1234 Ours\n"
              "\n"
              "HEAD's (feature/login) change to the whole file since the common base:\n"
              "@@ -1 +1 @@\n"
              "-x\n"
              "+y\n"
              "\n"
              "The file outside the conflicts, with a placeholder for each block; ranges far from any conflict are "
              "shortened to `[… N lines omitted …]`.\n"
              "top\n"
              "[conflict block 1 — see below]\n"
              "\n"
              "--- Conflict 1 ---\n"
              "Context before (already in the file):\n"
              "int a;\n"
              "int b;\n"
              "<<<<<<< feature/login\n"
              "mine\n"
              "||||||| base\n"
              "old\n"
              "=======\n"
              "yours\n"
              ">>>>>>> main\n"
              "Context after (already in the file):\n"
              "return 0;\n"
              "\n"
              "Resolve conflicts 1 above, with exactly one entry for each of those numbers.");
}

TEST(ConflictPromptBuilderTest, ThreeHunksWithoutBranchNamesShowEachBaseVariant) {
    ConflictPromptInput input;
    input.hunks = {hunk(0, "a", "b", "o", "base"),
                   hunk(1, "c", "d", "", "base"),       // base marker, no base lines
                   hunk(2, "", "e\nf", "", std::nullopt)};  // no base section, ours empty
    // Neither branches nor an operation are set here. The prompt then falls back to "HEAD" and
    // "incoming" as names and describes the operation as a stash, and without a skeleton or an
    // incoming change those two sections are gone with their headings.
    input.filePath = "notes.txt";
    // Shorter than the hunks: the later ones have no context.
    input.hunkContext = {{{}, {"[conflict block 2 — resolved in its own section]"}}};
    // Filled the other way round from the test above, so the headings for HEAD's side are covered
    // there and those for the incoming side here.
    input.sideChanges = {std::nullopt, "@@ -1 +1 @@\n-x\n+y"};
    input.sideHistories = {std::nullopt, "def5678 Theirs"};

    // Empty parts are not all printed alike. The empty ours of conflict 3 leaves a blank line
    // between its markers, while an empty base leaves no line and is explained in the marker
    // itself, as "(empty)" or "(unavailable)".
    EXPECT_EQ(ConflictPromptBuilder::buildPrompt(input),
              "Resolve 3 conflict(s) in file: notes.txt\n"
              "HEAD branch (ours): HEAD\n"
              "Incoming branch (theirs): incoming\n"
              "Operation: applying a stash (HEAD is the user's branch; the incoming side is the stashed change)\n"
              "\n"
              "Commits on the incoming side (incoming) that changed this file since the sides diverged, newest "
              "first:\n"
              "def5678 Theirs\n"
              "\n"
              "The incoming side's (incoming) change to the whole file since the common base:\n"
              "@@ -1 +1 @@\n"
              "-x\n"
              "+y\n"
              "\n"
              "--- Conflict 1 ---\n"
              "<<<<<<< HEAD\n"
              "a\n"
              "||||||| base\n"
              "o\n"
              "=======\n"
              "b\n"
              ">>>>>>> incoming\n"
              "Context after (already in the file):\n"
              "[conflict block 2 — resolved in its own section]\n"
              "\n"
              "--- Conflict 2 ---\n"
              "<<<<<<< HEAD\n"
              "c\n"
              "||||||| base (empty)\n"
              "=======\n"
              "d\n"
              ">>>>>>> incoming\n"
              "\n"
              "--- Conflict 3 ---\n"
              "<<<<<<< HEAD\n"
              "\n"
              "||||||| base (unavailable)\n"
              "=======\n"
              "e\n"
              "f\n"
              ">>>>>>> incoming\n"
              "\n"
              "Resolve conflicts 1, 2, 3 above, with exactly one entry for each of those numbers.");
}

// A rebase turns the sides round: HEAD is then the branch being replayed onto and the incoming
// side is the user's own commit. In the other cases HEAD is the user's branch. A missing operation
// is not an error but stands for a stash.
TEST(ConflictPromptBuilderTest, OperationLinesSayWhoseWorkEachSideIs) {
    const struct {
        std::optional<ConflictOperation> operation;
        const char* line;
    } cases[] = {
        {ConflictOperation::merge,
         "Operation: merge (HEAD is the user's branch; the incoming side is the branch being merged in)"},
        {ConflictOperation::cherryPick,
         "Operation: cherry-pick (HEAD is the user's branch; the incoming side is the commit being picked)"},
        {ConflictOperation::revert,
         "Operation: revert (HEAD is the user's branch; the incoming side undoes an earlier commit)"},
        {ConflictOperation::rebase,
         "Operation: rebase (HEAD is the branch being replayed onto; the incoming side is the user's own commit "
         "being replayed)"},
        {std::nullopt,
         "Operation: applying a stash (HEAD is the user's branch; the incoming side is the stashed change)"},
    };
    for (const auto& c : cases) EXPECT_EQ(ConflictPromptBuilder::operationLine(c.operation), c.line);
}

TEST(ConflictPromptBuilderTest, OnlyTheFileNameOfThePathIsSent) {
    ConflictPromptInput input;
    input.hunks = {hunk(0, "a", "b", "", std::nullopt)};
    // Only the first element spells out std::pair. It fixes the type of the list, and the braced
    // elements after it convert to that type. The path "dir/sub/" shows that a trailing slash must
    // not lead to an empty name.
    for (const auto& [path, name] : {std::pair{"a/b/c.txt", "c.txt"}, {"c.txt", "c.txt"}, {"dir/sub/", "sub"}}) {
        input.filePath = path;
        const auto prompt = ConflictPromptBuilder::buildPrompt(input);
        // Cutting at the first newline compares the heading alone, so this test does not depend on
        // the rest of the prompt.
        EXPECT_EQ(prompt.substr(0, prompt.find('\n')), std::string("Resolve 1 conflict(s) in file: ") + name);
    }
}

}  // namespace conflict_prompt_builder_tests
