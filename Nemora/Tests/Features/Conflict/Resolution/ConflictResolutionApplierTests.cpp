/*
 * Checks how resolutions from the model are put into a conflicted file. Three questions build on
 * each other: whether a single edit outside the blocks fits, whether a list of such edits can be
 * applied in order, and which resolutions end up in the final text. The tests share one working
 * file with two blocks and a repeated line, so that find texts can match once, twice or not at
 * all. A recurring rule is that edits which do not fit together change nothing.
 */
#include "Features/Conflict/Resolution/ConflictResolutionApplier.h"

#include "Core/Domain/Conflict/ConflictParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace conflict_resolution_applier_tests {

using namespace nemora;

namespace {

// A function that returns a value cannot use ASSERT, and EXPECT does not stop the test. The empty
// document is returned so that a failed parse is reported without a null pointer being
// dereferenced.
ParsedConflictDocument parsed(const std::string& working) {
    auto result = ConflictParser::parseText(working, "", "");
    EXPECT_NE(result.document(), nullptr) << working;
    return result.document() ? *result.document() : ParsedConflictDocument{};
}

// import a / block 0 / middle / block 1 / import a (again) / end
const std::string workingFile = "import a\n"
                                "<<<<<<< HEAD\nx\n=======\ny\n>>>>>>> topic\n"
                                "middle\n"
                                "<<<<<<< HEAD\np\n=======\nq\n>>>>>>> topic\n"
                                "import a\n"
                                "end\n";

// Must stay equal to the blocks inside workingFile, as the tests expect an unresolved block to be
// written back exactly like this, markers included.
const std::string block0 = "<<<<<<< HEAD\nx\n=======\ny\n>>>>>>> topic\n";
const std::string block1 = "<<<<<<< HEAD\np\n=======\nq\n>>>>>>> topic\n";

// The explanation is the same throughout, so resolutions in this file differ in their block, text,
// confidence and edits.
ConflictHunkResolution resolution(int hunkID, std::string text, double confidence,
                                  std::vector<ConflictOutsideEdit> edits = {}) {
    return {hunkID, std::move(text), "why", confidence, std::move(edits)};
}

// The stand-in line of a block in the text that outside edits search.
std::string placeholderOf(int hunkIndex) {
    // The zero bytes are added as one-character strings because a literal would end at the first
    // zero when turned into a std::string. The format has to match the applier's own. If it did
    // not, the edits that search for a placeholder would still be refused, but just because their
    // find text is absent.
    return std::string(1, '\0') + "nemora-conflict-block-" + std::to_string(hunkIndex) + std::string(1, '\0');
}

}  // namespace

TEST(ConflictResolutionApplierTest, AnOutsideEditMustOccurExactlyOnceOutsideTheBlocks) {
    const auto document = parsed(workingFile);
    const struct {
        const char* name;
        std::string find;
        bool expected;
    } cases[] = {
        {"once", "middle", true},
        {"once, across lines", "middle\n", true},
        {"twice", "import a", false},
        {"nowhere", "absent", false},
        {"empty", "", false},
        {"only inside a block", "x", false},
        {"across a block", "import a\nmiddle", false},
    };
    // The replacement is the same in all cases, so the find text alone decides. "import a\nmiddle"
    // would match only if block 0 were taken out without a trace; the block has to keep the two
    // lines apart.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ConflictResolutionApplier::canApply(document, {c.find, "z"}), c.expected);
    }
}

TEST(ConflictResolutionApplierTest, OutsideEditsApplyInOrderOrNotAtAll) {
    const auto document = parsed(workingFile);
    // Leaves both blocks as they are, so the rendered text shows the effect of the outside edits
    // alone.
    auto unresolved = [](const ConflictHunk&) { return HunkRendering::unresolved(); };

    EXPECT_EQ(ConflictResolutionApplier::applyingOutsideEdits(document, {}), document);

    // The second edit finds its text only because the first one wrote it, which shows that each
    // edit searches the result of the one before. Replacing "end" with nothing keeps its newline,
    // so the file ends with an empty line.
    const auto edited = ConflictResolutionApplier::applyingOutsideEdits(
        document, {{"middle", "middle one\nmiddle two"}, {"middle two", "second"}, {"end", ""}});
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->render(unresolved).content,
              "import a\n" + block0 + "middle one\nsecond\n" + block1 + "import a\n\n");
    EXPECT_EQ(edited->hunks, document.hunks);

    const struct {
        const char* name;
        // The last case needs more than a count of the blocks: after the swap there are still two
        // placeholders, but block 0 stands there twice and block 1 is gone.
        std::vector<ConflictOutsideEdit> edits;
    } refused[] = {
        {"an earlier edit removes a later one's find text", {{"middle", "centre"}, {"middle", "x"}}},
        {"an earlier edit makes a later find text occur twice", {{"middle", "end"}, {"end", "x"}}},
        {"an edit removes a block", {{"middle\n" + placeholderOf(1) + "\n", ""}}},
        {"an edit copies a block", {{"middle", "middle\n" + placeholderOf(0)}}},
        {"an edit swaps a block for another", {{placeholderOf(1), placeholderOf(0)}}},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ConflictResolutionApplier::applyingOutsideEdits(document, c.edits), std::nullopt);
    }
}

TEST(ConflictResolutionApplierTest, OnlyConfidentResolutionsAreAppliedAndAllResolvedNeedsEveryBlock) {
    const auto document = parsed(workingFile);

    // A confidence of exactly 0.7 is enough. The empty text for block 1 removes the block
    // completely and leaves no blank line between "middle" and "import a".
    const auto both = ConflictResolutionApplier::applying(document, {resolution(0, "xy", 0.9), resolution(1, "", 0.7)});
    EXPECT_EQ(both.content, "import a\nxy\nmiddle\nimport a\nend\n");
    EXPECT_TRUE(both.allResolved);

    // At 0.69 the second resolution is just below the limit, so block 1 keeps its markers and the
    // file does not count as resolved.
    const std::vector<ConflictHunkResolution> oneUnsure{resolution(0, "xy", 0.9), resolution(1, "pq", 0.69)};
    const auto partial = ConflictResolutionApplier::applying(document, oneUnsure);
    EXPECT_EQ(partial.content, "import a\nxy\nmiddle\n" + block1 + "import a\nend\n");
    EXPECT_FALSE(partial.allResolved);
    EXPECT_EQ(ConflictResolutionApplier::appliedResolutions(document, oneUnsure),
              (std::vector<ConflictHunkResolution>{oneUnsure[0]}));

    // The first resolution of a block counts.
    const auto twice = ConflictResolutionApplier::applying(
        document, {resolution(0, "first", 0.8), resolution(0, "second", 0.95), resolution(1, "pq", 0.9)});
    EXPECT_EQ(twice.content, "import a\nfirst\nmiddle\npq\nimport a\nend\n");

    // Resolved lines take the file's line ending.
    const auto crlf = parsed("a\r\n<<<<<<< HEAD\r\nx\r\n=======\r\ny\r\n>>>>>>> t\r\n");
    EXPECT_EQ(ConflictResolutionApplier::applying(crlf, {resolution(0, "1\n2", 0.9)}).content, "a\r\n1\r\n2\r\n");
}

TEST(ConflictResolutionApplierTest, ConfidentOutsideEditsGoInTogetherOrNoneOfTheirResolutionsDoes) {
    const auto document = parsed(workingFile);

    const std::vector<ConflictHunkResolution> fitting{
        resolution(0, "xy", 0.9, {{"middle", "centre"}}),
        resolution(1, "pq", 0.9, {{"end", "fin"}}),
        resolution(1, "unused", 0.2, {{"absent", "x"}}),  // not confident: its edit is never tried
    };
    // Both edits go in along with their blocks. If the edit of the unsure third entry were tried
    // as well, its find text would be missing and the whole set would fail.
    const auto applied = ConflictResolutionApplier::applying(document, fitting);
    EXPECT_EQ(applied.content, "import a\nxy\ncentre\npq\nimport a\nfin\n");
    EXPECT_TRUE(applied.allResolved);

    // Each edit fits the file alone, but the first removes the second's find text.
    const std::vector<ConflictHunkResolution> clashing{
        resolution(0, "xy", 0.9, {{"middle\n", ""}}),
        resolution(1, "pq", 0.9, {{"middle", "centre"}}),
    };
    // Neither resolution is used, not even the first, whose edit would fit by itself. Its text may
    // rely on the edit, so the text does not go in alone.
    EXPECT_TRUE(ConflictResolutionApplier::appliedResolutions(document, clashing).empty());
    auto withPlain = clashing;
    // Once the resolutions with edits are out, this is the first one left for block 1. It is
    // applied although an entry with higher confidence stands before it, while block 0 has no
    // other candidate and keeps its markers.
    withPlain.push_back(resolution(1, "plain", 0.8));
    EXPECT_EQ(ConflictResolutionApplier::appliedResolutions(document, withPlain),
              (std::vector<ConflictHunkResolution>{withPlain[2]}));
    const auto rendered = ConflictResolutionApplier::applying(document, withPlain);
    EXPECT_EQ(rendered.content, "import a\n" + block0 + "middle\nplain\nimport a\nend\n");
    EXPECT_FALSE(rendered.allResolved);

    // An edit that would delete a block is refused the same way.
    const std::vector<ConflictHunkResolution> deleting{
        resolution(0, "xy", 0.9, {{"middle\n" + placeholderOf(1) + "\n", ""}})};
    EXPECT_EQ(ConflictResolutionApplier::applying(document, deleting).content, workingFile);
}

}  // namespace conflict_resolution_applier_tests
