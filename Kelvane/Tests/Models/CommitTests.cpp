/*
 * Checks how commits are read from NUL-separated log records. Two helpers build the input: one
 * supplies eleven field values, the other joins them, and Commit::parse or
 * GitCommandable::commitsFromLog takes the result. Single records cover the fields, their edge
 * cases and the forms of a timestamp; whole log outputs cover how text is cut into lines and which
 * lines count as commits. Equality and hashing are checked apart, as they look at the id alone.
 */
#include <kelvane/Models/Commit.h>

#include <kelvane/GitCommand/GitCommandable.h>
#include <kelvane/GitCommand/GitError.h>

#include <gtest/gtest.h>

#include <unordered_set>

namespace commit_tests {

using kelvane::Commit;
using kelvane::GitCommandable;
using kelvane::GitError;

namespace {

// NULs go between fields and not after the last one, so a record with an empty body ends in a NUL.
std::string record(std::vector<std::string> fields) {
    std::string text;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) text.push_back('\0');
        text += fields[i];
    }
    return text;
}

// Returns the eleven fields in record order: id, parents, tree, author name, email and time, the
// same three for the committer, title, body. The id is six characters long, which the log tests
// rely on when they overwrite it.
std::vector<std::string> fields(std::string parents, std::string authorTime, std::string body) {
    return {"c0ffee", std::move(parents), "7ree", "Ada", "ada@example.com", std::move(authorTime),
            "Bob", "bob@example.com", "1700000100", "  Subject kept as is ", std::move(body)};
}

}  // namespace

TEST(CommitTest, ParsesEveryFieldOfARecord) {
    // The two spaces between the parents must not produce an empty third parent.
    Commit commit = Commit::parse(record(fields("p1  p2", "1700000000", "Body line")));
    EXPECT_EQ(commit.id, "c0ffee");
    EXPECT_EQ(commit.parents, (std::vector<std::string>{"p1", "p2"}));
    EXPECT_TRUE(commit.isMerge());
    EXPECT_EQ(commit.tree, "7ree");
    EXPECT_EQ(commit.author.name, "Ada");
    EXPECT_EQ(commit.author.email, "ada@example.com");
    EXPECT_DOUBLE_EQ(commit.author.timestamp, 1700000000);
    EXPECT_EQ(commit.committer.name, "Bob");
    EXPECT_EQ(commit.committer.email, "bob@example.com");
    EXPECT_DOUBLE_EQ(commit.committer.timestamp, 1700000100);
    EXPECT_EQ(commit.title, "  Subject kept as is ");
    EXPECT_EQ(commit.body, "Body line");
    EXPECT_EQ(commit.author.timezone, "");
    EXPECT_EQ(commit.committer.timezone, "");
}

TEST(CommitTest, RecordEdgeCases) {
    struct Case {
        const char* name;
        std::vector<std::string> fields;
        std::size_t parents;
        double authorTime;
        std::string body;
    };
    auto twelve = fields("p1", "5", "body");
    twelve.push_back("ignored");
    // A time that isn't a number reads as 0 instead of failing the record, and an empty parents
    // field means no parents, not one empty parent.
    const Case cases[] = {
        {"root commit", fields("", "5", "b"), 0, 5, "b"},
        {"empty body ends in NUL", fields("p1", "5", ""), 1, 5, ""},
        {"twelfth field ignored", twelve, 1, 5, "body"},
        {"letters for a time", fields("p1", "soon", "b"), 1, 0, "b"},
        {"empty time", fields("p1", "", "b"), 1, 0, "b"},
        {"fractional time", fields("p1", "12.5", "b"), 1, 12.5, "b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Commit commit = Commit::parse(record(c.fields));
        EXPECT_EQ(commit.parents.size(), c.parents);
        EXPECT_FALSE(commit.isMerge());
        EXPECT_DOUBLE_EQ(commit.author.timestamp, c.authorTime);
        EXPECT_EQ(commit.body, c.body);
    }
    // Dropping the body leaves ten fields, one too few, and parsing must throw instead of
    // returning a partly filled commit.
    auto ten = fields("p1", "5", "b");
    ten.pop_back();
    try {
        Commit::parse(record(ten));
        FAIL() << "a ten-field record parsed";
    } catch (const GitError& error) {
        EXPECT_EQ(error.kind(), GitError::Case::nothingToCommit);
    }
}

TEST(CommitTest, EqualityAndHashingUseTheIdOnly) {
    Commit a = Commit::parse(record(fields("p1", "5", "one")));
    Commit b = a;
    b.title = "another title";
    b.body = "another body";
    EXPECT_EQ(a, b);
    // The hash has to agree with equality: if it took in the title or body, these two equal
    // commits could both end up in the set.
    std::unordered_set<Commit> set{a, b};
    EXPECT_EQ(set.size(), 1u);
    b.id = "other";
    EXPECT_NE(a, b);
}

TEST(CommitTest, LogOutputKeepsOneRecordPerLine) {
    // The body's second line and the blank lines are not records; the first
    // body line loses its trailing white space; CR LF and CR also end lines.
    std::string first = record(fields("p1", "5", "first body line  "));
    std::string second = record(fields("", "6", ""));
    // Swaps the six characters of "c0ffee" for another id, leaving the rest of the record as it
    // was.
    second.replace(0, 6, "beef00");
    std::string output = "\n  " + first + "\nsecond body line\r\n\r\n" + second + "\n\n";
    std::vector<Commit> commits = GitCommandable::commitsFromLog(output);
    ASSERT_EQ(commits.size(), 2u);
    EXPECT_EQ(commits[0].id, "c0ffee");
    EXPECT_EQ(commits[0].body, "first body line");
    EXPECT_EQ(commits[1].id, "beef00");
    EXPECT_TRUE(commits[1].parents.empty());
    // White space alone yields no commits and no error, unlike a short record handed to
    // Commit::parse directly.
    EXPECT_TRUE(GitCommandable::commitsFromLog("\n \n\t\n").empty());
}

// Plain digits take a shorter way to the number than the other forms.
TEST(CommitTest, TimesReadAsTheNumberTheyWrite) {
    // The fifteen nines are still exact in a double. The seventeen-digit value lies above 2^53,
    // where whole numbers are no longer all representable, so it is compared as the nearest
    // double. White space on either side makes the text unreadable and gives 0.
    const std::pair<const char*, double> cases[] = {
        {"0", 0},
        {"007", 7},
        {"1700000000", 1700000000},
        {"999999999999999", 999999999999999.0},
        {"12345678901234567", 12345678901234567.0},
        {"+5", 5},
        {"-5", -5},
        {"1e3", 1000},
        {"5 ", 0},
        {" 5", 0},
        {"5x", 0},
    };
    for (const auto& [text, seconds] : cases) {
        SCOPED_TRACE(text);
        EXPECT_DOUBLE_EQ(Commit::parse(record(fields("p1", text, "b"))).author.timestamp, seconds);
    }
}

// Lines break wherever a break falls among long runs of plain text, and the
// characters that share a separator's first byte break nothing.
TEST(CommitTest, LogLinesBreakWhereverTheBreakFalls) {
    const std::pair<const char*, std::string> breaks[] = {
        {"LF", "\n"},  {"CR", "\r"},  {"CR LF", "\r\n"},           {"VT", "\v"},
        {"FF", "\f"},  {"NEL", "\xC2\x85"}, {"LINE SEPARATOR", "\xE2\x80\xA8"}, {"PARAGRAPH SEPARATOR", "\xE2\x80\xA9"},
    };
    // A no-break space, an en dash and a check mark.
    const std::string lookalikes = "\xC2\xA0 \xE2\x80\x93 \xE2\x9C\x93";
    for (const auto& [name, lineBreak] : breaks) {
        // Forty paddings shift the break one byte at a time, so it meets different offsets of a
        // scan that reads several bytes at once.
        for (std::size_t padding = 0; padding < 40; ++padding) {
            SCOPED_TRACE(std::string(name) + " after " + std::to_string(padding) + " more bytes");
            // Ends in a letter, so the trimming of trailing white space takes nothing away and the
            // body can be compared whole.
            const std::string body = std::string(padding, 'b') + lookalikes + " end";
            std::string last = record(fields("", "6", "last"));
            last.replace(0, 6, "beef00");
            // The middle line holds no NULs and so is no record. It must vanish without being
            // joined to the commit before or after it.
            const std::string output = record(fields("p1", "5", body)) + lineBreak + "later body line " +
                                       std::string(padding, 'l') + lineBreak + last + lineBreak;
            const std::vector<Commit> commits = GitCommandable::commitsFromLog(output);
            ASSERT_EQ(commits.size(), 2u);
            EXPECT_EQ(commits[0].id, "c0ffee");
            EXPECT_EQ(commits[0].body, body);
            EXPECT_EQ(commits[1].id, "beef00");
            EXPECT_EQ(commits[1].body, "last");
        }
    }
}

}  // namespace commit_tests
