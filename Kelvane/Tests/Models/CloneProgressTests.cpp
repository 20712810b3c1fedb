/*
 * Checks that one line of git's clone output is turned into a stage name with optional percent,
 * completed and total numbers. A table pairs lines with expected results, and one loop parses each
 * and compares it field by field. A number that can't be read is left empty without rejecting the
 * line, while a line without a stage name gives no result.
 */
#include <kelvane/Models/CloneProgress.h>

#include <gtest/gtest.h>

namespace clone_progress_tests {

using kelvane::CloneProgress;

TEST(CloneProgressTest, ParsesGitProgressLines) {
    struct Case {
        std::string line;
        std::optional<CloneProgress> expected;
    };
    const std::optional<std::int64_t> none;
    // The percentage must come right after the colon and carry its sign, so "done 45%" and a bare
    // 12 give none. An overflowing number is dropped alone: the pair with twenty nines still
    // yields its total of 2.
    const Case cases[] = {
        {"Receiving objects:  45% (450/1000), 1.20 MiB | 2.00 MiB/s", CloneProgress{"Receiving objects", 45, 450, 1000}},
        {"remote: Counting objects: 100% (10/10), done.", CloneProgress{"Counting objects", 100, 10, 10}},
        {"Updating files: 100% (1,234/1,234), done.", CloneProgress{"Updating files", 100, 1234, 1234}},
        {"remote: Enumerating objects: 12, done.", CloneProgress{"Enumerating objects", none, none, none}},
        {"Cloning into 'site'...", CloneProgress{"Cloning into 'site'...", none, none, none}},
        {" \t Resolving deltas:\t 7% (1/14)  ", CloneProgress{"Resolving deltas", 7, 1, 14}},
        {"fatal: repository not found", CloneProgress{"fatal", none, none, none}},
        {"Resolving deltas: done 45%", CloneProgress{"Resolving deltas", none, none, none}},
        // The first well-formed pair counts; a pair without digits is no pair.
        {"Stage: (x/1) (3/4) (5/6)", CloneProgress{"Stage", none, 3, 4}},
        {"Stage: 12 (1/2)", CloneProgress{"Stage", none, 1, 2}},
        {"Stage: 99999999999999999999% (99999999999999999999/2)", CloneProgress{"Stage", none, none, 2}},
        {"   ", std::nullopt},
        {"", std::nullopt},
        {": 10% (1/2)", std::nullopt},
        {"remote:   : 10%", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::optional<CloneProgress> parsed = CloneProgress::parse(c.line);
        // Stops the test on a mismatch, so past the next line both optionals are known to hold a
        // value.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value());
        if (!parsed) continue;
        EXPECT_EQ(parsed->stage, c.expected->stage);
        EXPECT_EQ(parsed->percent, c.expected->percent);
        EXPECT_EQ(parsed->completed, c.expected->completed);
        EXPECT_EQ(parsed->total, c.expected->total);
    }
}

}  // namespace clone_progress_tests
