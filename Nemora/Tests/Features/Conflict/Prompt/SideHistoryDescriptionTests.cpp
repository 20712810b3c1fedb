/*
 * Checks the text that lists a side's commits for the prompt. One test looks at the description of
 * a single commit, the other at the joined list with its two limits, one on the number of commits
 * and one on the characters.
 */
#include "Features/Conflict/Prompt/SideHistoryDescription.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace side_history_description_tests {

using namespace nemora;

namespace {

kelvane::Commit commit(std::string id, std::string title, std::string body = {}) {
    kelvane::Commit result;
    result.id = std::move(id);
    result.title = std::move(title);
    result.body = std::move(body);
    return result;
}

}  // namespace

TEST(SideHistoryDescriptionTest, DescribesACommitByShortHashTitleAndFirstBodyLines) {
    const std::string id = "0123456789abcdef0123456789abcdef01234567";
    const struct {
        const char* name;
        // Seven characters of the id are kept, or all of a shorter one. A body made of whitespace,
        // a no-break space included, counts as none. Kept body lines get four spaces in front of
        // their own indentation, so "  Details." ends up six spaces in.
        kelvane::Commit commit;
        std::string expected;
    } cases[] = {
        {"no body", commit(id, "Fix the parser"), "0123456 Fix the parser"},
        {"blank body", commit(id, "Fix", " \n\t\n\u00a0"), "0123456 Fix"},
        {"body trimmed and indented", commit(id, "Fix", "\n\nWhy it broke.\n  Details.\n\n"),
         "0123456 Fix\n    Why it broke.\n      Details."},
        {"six body lines at most", commit(id, "Fix", "1\n2\n3\n4\n5\n6\n7\n8"),
         "0123456 Fix\n    1\n    2\n    3\n    4\n    5\n    6"},
        {"short id", commit("abc", "Fix"), "abc Fix"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SideHistoryDescription::describe(c.commit), c.expected);
    }
}

TEST(SideHistoryDescriptionTest, RendersTwentyCommitsNewestFirstWithinTheCap) {
    EXPECT_EQ(SideHistoryDescription::render({}, 4000), std::nullopt);

    std::vector<kelvane::Commit> commits;
    // The remainder keeps the ids at seven characters, which means that c0, c10 and c20 share one;
    // the titles tell them apart. The list must end with c19, the twentieth commit, and dropping
    // the other five adds no truncation note.
    for (int n = 0; n < 25; ++n) commits.push_back(commit("000000" + std::to_string(n % 10), "c" + std::to_string(n)));
    const auto text = SideHistoryDescription::render(commits, 4000);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->starts_with("0000000 c0\n0000001 c1\n"));
    EXPECT_TRUE(text->ends_with("\n0000009 c19"));

    // "0123456 " and the title: 4000 characters exactly, then one more.
    const std::string id = "0123456789";
    const auto exact = SideHistoryDescription::render({commit(id, std::string(3992, 't'))}, 4000);
    EXPECT_EQ(exact, "0123456 " + std::string(3992, 't'));
    // With 3993 letters the line is 4001 characters long. The first 4000 are kept and the note is
    // added after them.
    const auto over = SideHistoryDescription::render({commit(id, std::string(3993, 't'))}, 4000);
    EXPECT_EQ(over, "0123456 " + std::string(3992, 't') + "\n[… history truncated …]");
}

}  // namespace side_history_description_tests
