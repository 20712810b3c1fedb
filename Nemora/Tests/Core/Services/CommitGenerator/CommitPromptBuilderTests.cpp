/*
 * Pins the exact text of the prompt and of the verbosity instruction. Both are compared as whole
 * strings, so a changed word, line break or blank line fails a test, and an intended change of
 * wording must be made here as well.
 */
#include "Core/Services/CommitGenerator/CommitPromptBuilder.h"

#include <gtest/gtest.h>

namespace commit_prompt_builder_tests {

using namespace nemora;

namespace {

// Closes the prompt in all the cases below, after the diff block and a blank line.
const QString finalLine = QStringLiteral(
    "Respond with ONLY the commit message: summary on line 1, optional body starting on line 3 (blank line 2). No XML "
    "tags, no extra commentary.");

TEST(CommitPromptBuilderTest, BlocksAppearOnlyWhenGivenAndAreSeparatedByABlankLine) {
    struct Case {
        const char* name;
        QString diff;
        std::optional<QString> branch;
        QStringList messages;
        QString expected;
    };
    // The diff block appears even for an empty diff. A branch is left out only when the optional
    // is empty; an empty name still gets its tags. Messages are joined untrimmed, one line break
    // after each, so "  Add docs \n" leaves a blank line before the closing tag.
    const Case cases[] = {
        {"diff only", "+a\n-b", std::nullopt, {}, "<diff>\n+a\n-b\n</diff>\n\n" + finalLine},
        {"empty diff", "", std::nullopt, {}, "<diff>\n\n</diff>\n\n" + finalLine},
        {"branch and history", "+a", QString("feature/x"), {"Fix crash", "  Add docs \n"},
         "<branch_name>\nfeature/x\n</branch_name>\n\n<commit_message_history>\nFix crash\n  Add docs \n\n"
         "</commit_message_history>\n\n<diff>\n+a\n</diff>\n\n" + finalLine},
        {"empty branch name counts", "+a", QString(""), {},
         "<branch_name>\n\n</branch_name>\n\n<diff>\n+a\n</diff>\n\n" + finalLine},
        {"history without branch", "+a", std::nullopt, {"One"},
         "<commit_message_history>\nOne\n</commit_message_history>\n\n<diff>\n+a\n</diff>\n\n" + finalLine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CommitPromptBuilder::buildPrompt(c.diff, c.branch, c.messages), c.expected);
    }
}

TEST(CommitPromptBuilderTest, VerbosityPicksBriefDetailedOrBalanced) {
    const QString brief = QStringLiteral(
        "Verbosity override: brief. Write a concise summary line. Always include a body, but keep it to exactly 1 short "
        "sentence.");
    // The escaped bytes are the UTF-8 form of an en dash, hence fromUtf8. The literal is split
    // before the 4, because that digit would otherwise be read as part of the hex escape.
    const QString detailed = QString::fromUtf8(
        "Verbosity override: detailed. Always include a body after the summary line. Explain the motivation, what "
        "changed, and any relevant context in 2\xE2\x80\x93" "4 sentences.");
    const QString balanced = QStringLiteral("Verbosity override: balanced. Follow the standard conventions above.");
    // Only 1 and 3 select a special text. Other values, including 0, 7 and -1, which lie outside 1
    // to 3, fall back to balanced instead of failing.
    const std::pair<int, QString> cases[] = {{1, brief}, {3, detailed}, {2, balanced},
                                             {0, balanced}, {7, balanced}, {-1, balanced}};
    for (const auto& [verbosity, expected] : cases) {
        SCOPED_TRACE(verbosity);
        EXPECT_EQ(CommitPromptBuilder::verbosityInstruction(verbosity), expected);
    }
}

}  // namespace

}  // namespace commit_prompt_builder_tests
