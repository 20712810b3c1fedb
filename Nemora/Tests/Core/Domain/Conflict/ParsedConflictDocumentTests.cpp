#include "Core/Domain/Conflict/ParsedConflictDocument.h"

#include "Core/Domain/Conflict/ConflictParser.h"

#include <gtest/gtest.h>

#include <string>

namespace parsed_conflict_document_tests {

using namespace nemora;

namespace {

ParsedConflictDocument parsed(const std::string& working) {
    auto result = ConflictParser::parseText(working, "", "");
    EXPECT_NE(result.document(), nullptr) << working;
    return result.document() ? *result.document() : ParsedConflictDocument{};
}

HunkRendering unresolved(const ConflictHunk&) { return HunkRendering::unresolved(); }

}  // namespace

TEST(ParsedConflictDocumentTest, RenderingEveryHunkUnresolvedGivesTheWorkingFileBack) {
    const char* files[] = {
        "a\n<<<<<<< HEAD\nmine\n||||||| base\nold\n=======\nyours\n>>>>>>> feature\nb\n",
        "<<<<<<< HEAD\nx\n=======\ny\n>>>>>>> t",  // no final line feed
        "<<<<<<<\n|||||||\n=======\n>>>>>>>\n",   // bare markers, empty sections
        "<<<<<<<  two\n=======\n>>>>>>> t\nmid\n<<<<<<< a\n<<<<<<< inner\n=======\n>>>>>>> b\n",
        "<<<<<<< HEAD\r\nx\r\n||||||| b\r\n=======\r\ny\r\n>>>>>>> t\r\n\r\n",
    };
    for (const char* file : files) {
        const auto rendered = parsed(file).render(unresolved);
        EXPECT_EQ(rendered.content, file);
        EXPECT_FALSE(rendered.allResolved);
    }
}

TEST(ParsedConflictDocumentTest, RenderingNormalisesWhatTheLineRuleCannotKeep) {
    const struct {
        const char* working;
        const char* rendered;
    } cases[] = {
        // One line ending for the whole file, CRLF as soon as the file has one.
        {"a\n<<<<<<< HEAD\r\nx\n=======\ny\n>>>>>>> t\n", "a\r\n<<<<<<< HEAD\r\nx\r\n=======\r\ny\r\n>>>>>>> t\r\n"},
        // A marker with only a space after it loses the space.
        {"<<<<<<< \nx\n||||||| \n=======\ny\n>>>>>>> \n", "<<<<<<<\nx\n|||||||\n=======\ny\n>>>>>>>\n"},
    };
    for (const auto& test : cases) EXPECT_EQ(parsed(test.working).render(unresolved).content, test.rendered);
}

TEST(ParsedConflictDocumentTest, ResolvedHunksReplaceTheirBlocks) {
    const auto document = parsed("top\n<<<<<<< HEAD\nx\n=======\ny\n>>>>>>> t\nmid\n<<<<<<< HEAD\np\n=======\nq\n>>>>>>> t\n");

    const auto gone = document.render([](const ConflictHunk&) { return HunkRendering::resolved({}); });
    EXPECT_EQ(gone.content, "top\nmid\n");
    EXPECT_TRUE(gone.allResolved);

    const auto partial = document.render([](const ConflictHunk& hunk) {
        return hunk.id == 0 ? HunkRendering::resolved({"y", "x"}) : HunkRendering::unresolved();
    });
    EXPECT_EQ(partial.content, "top\ny\nx\nmid\n<<<<<<< HEAD\np\n=======\nq\n>>>>>>> t\n");
    EXPECT_FALSE(partial.allResolved);

    // Without a base marker but with base lines (a document not made by the
    // parser), the base marker is written with the label "base".
    auto withBase = document;
    withBase.hunks[1].baseLineTexts = {"o"};
    EXPECT_EQ(withBase.render(unresolved).content,
              "top\n<<<<<<< HEAD\nx\n=======\ny\n>>>>>>> t\nmid\n<<<<<<< HEAD\np\n||||||| base\no\n=======\nq\n>>>>>>> t\n");

    ParsedConflictDocument plain;
    plain.fileSegments = {FileSegment::line("a"), FileSegment::line("b")};
    EXPECT_EQ(plain.render(unresolved), (ParsedConflictDocument::Rendered{"a\nb", true}));
}

}  // namespace parsed_conflict_document_tests
