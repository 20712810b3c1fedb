/*
 * Checks how git log text becomes commits, and when it must be refused instead. Test records are
 * built in two steps: one helper lists eleven field values in order, another joins them with a NUL
 * after each, and tests overwrite fields by index between the two. Most tests hand the finished
 * text to readAll, while the piecewise test drives a reader through read calls, a callback and a
 * closing finish, then compares with readAll. Malformed structure must raise a GitError, whereas
 * an unreadable time merely becomes zero.
 */
#include <kelvane/GitCommand/CommitRecordReader.h>

#include <kelvane/GitCommand/GitError.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <unordered_set>

namespace commit_record_reader_tests {

using kelvane::Commit;
using kelvane::CommitRecordReader;
using kelvane::GitError;
using Body = CommitRecordReader::Body;

namespace {

// Ids are 40 hex digits, so the fill letters must stay within a to f or the records built from
// them would be refused.
const std::string idA(40, 'a');
const std::string idB(40, 'b');
const std::string tree(40, 'e');

// One record as "-z" prints it: every field ended by a NUL.
std::string record(const std::vector<std::string>& fields) {
    std::string text;
    for (const auto& field : fields) {
        text += field;
        // The NUL is pushed as a character because appending the literal "\0" would add nothing.
        // An empty field thus becomes a lone NUL and still holds its place.
        text.push_back('\0');
    }
    return text;
}

// The order is the record's layout, and tests rely on the positions: 0 id, 1 parents, 2 tree, 3
// author name, 5 author time, 9 subject, 10 body. Inserting a field here shifts the indexes used
// below.
std::vector<std::string> fields(std::string parents, std::string authorTime, std::string body,
                                std::string id = idA) {
    return {std::move(id), std::move(parents), tree, "Ada", "ada@example.com", std::move(authorTime),
            "Bob", "bob@example.com", "1700000100", "  Subject kept as is ", std::move(body)};
}

// The size check is non-fatal, since a fatal one needs a void function. The empty case therefore
// has to return a default Commit rather than index an empty vector.
Commit only(const std::string& output, Body body = Body::whole) {
    std::vector<Commit> commits = CommitRecordReader::readAll(output, body);
    EXPECT_EQ(commits.size(), 1u);
    return commits.empty() ? Commit{} : commits[0];
}

}  // namespace

TEST(CommitRecordReaderTest, ReadsEveryFieldOfARecord) {
    const Commit commit = only(record(fields(idA + " " + idB, "1700000000", "Body line\n\nmore\n")));
    EXPECT_EQ(commit.id, idA);
    EXPECT_EQ(commit.parents, (std::vector<std::string>{idA, idB}));
    EXPECT_TRUE(commit.isMerge());
    EXPECT_EQ(commit.tree, tree);
    EXPECT_EQ(commit.author.name, "Ada");
    EXPECT_EQ(commit.author.email, "ada@example.com");
    EXPECT_DOUBLE_EQ(commit.author.timestamp, 1700000000);
    EXPECT_EQ(commit.committer.name, "Bob");
    EXPECT_EQ(commit.committer.email, "bob@example.com");
    EXPECT_DOUBLE_EQ(commit.committer.timestamp, 1700000100);
    EXPECT_EQ(commit.title, "  Subject kept as is ");
    // Only the final newline goes; the blank line inside the body stays.
    EXPECT_EQ(commit.body, "Body line\n\nmore");
    // No field of the record carries a zone, so it stays empty.
    EXPECT_EQ(commit.author.timezone, "");
    // First-line mode also drops what trails on that line: here two spaces and the CR before the
    // LF.
    EXPECT_EQ(only(record(fields(idB, "5", "Body line  \r\nmore\n")), Body::firstLine).body, "Body line");

    // An empty parents field must give an empty list, not a list holding one empty id.
    const Commit root = only(record(fields("", "5", "")));
    EXPECT_TRUE(root.parents.empty());
    EXPECT_FALSE(root.isMerge());
    EXPECT_EQ(root.body, "");
}

// Plain digits take a shorter way to the number than the other forms; what
// reads as no number is the epoch.
TEST(CommitRecordReaderTest, TimesReadAsTheNumberTheyWrite) {
    // The value with 17 digits lies above 2^53, where a double can't hold every integer, so it is
    // compared as the nearest double. A space before or after the 5 makes the whole text no
    // number, yet the record is still read.
    const std::pair<const char*, double> cases[] = {
        {"0", 0},
        {"007", 7},
        {"1700000000", 1700000000},
        {"999999999999999", 999999999999999.0},
        {"12345678901234567", 12345678901234567.0},
        {"12.5", 12.5},
        {"+5", 5},
        {"-5", -5},
        {"1e3", 1000},
        {"", 0},
        {"soon", 0},
        {"5 ", 0},
        {" 5", 0},
        {"5x", 0},
    };
    for (const auto& [text, seconds] : cases) {
        SCOPED_TRACE(text);
        EXPECT_DOUBLE_EQ(only(record(fields(idB, text, "b"))).author.timestamp, seconds);
    }
}

TEST(CommitRecordReaderTest, EqualityAndHashingUseTheIdOnly) {
    Commit a = only(record(fields(idB, "5", "one")));
    Commit b = a;
    b.title = "another title";
    b.body = "another body";
    EXPECT_EQ(a, b);
    // The set stores copies, so changing b's id afterwards doesn't disturb it. Both copies share
    // idA despite different titles and bodies, hence one element.
    std::unordered_set<Commit> set{a, b};
    EXPECT_EQ(set.size(), 1u);
    b.id = idB;
    EXPECT_NE(a, b);
}

// Only the NUL ends a field: every line break a subject, a name or a body
// can hold stays in it, and the next record is still found.
TEST(CommitRecordReaderTest, LineBreaksInsideFieldsNeitherEndNorHideARecord) {
    const std::pair<const char*, std::string> breaks[] = {
        {"LF", "\n"},  {"CR", "\r"},  {"CR LF", "\r\n"},           {"VT", "\v"},
        {"FF", "\f"},  {"NEL", "\xC2\x85"}, {"LINE SEPARATOR", "\xE2\x80\xA8"}, {"PARAGRAPH SEPARATOR", "\xE2\x80\xA9"},
        {"record separator", "\x1E"},
    };
    for (const auto& [name, lineBreak] : breaks) {
        SCOPED_TRACE(name);
        auto hiding = fields(idB, "5", "body" + lineBreak + "more");
        hiding[3] = "Mallory" + lineBreak + "Eve";
        hiding[9] = "subject" + lineBreak + "tail";
        const std::string output = record(hiding) + record(fields("", "6", "last", idB));
        // Both modes run because first-line mode cuts the body at a break but must still skip to
        // the closing NUL to find the second record. The first body differs by mode, so it isn't
        // compared.
        for (Body body : {Body::firstLine, Body::whole}) {
            const std::vector<Commit> commits = CommitRecordReader::readAll(output, body);
            ASSERT_EQ(commits.size(), 2u);
            EXPECT_EQ(commits[0].author.name, "Mallory" + lineBreak + "Eve");
            EXPECT_EQ(commits[0].title, "subject" + lineBreak + "tail");
            EXPECT_EQ(commits[1].id, idB);
            EXPECT_EQ(commits[1].body, "last");
        }
    }
    EXPECT_TRUE(CommitRecordReader::readAll("", Body::firstLine).empty());
}

// Output read in pieces, cut anywhere (inside a field, a record or a
// character), gives what the whole output gives.
TEST(CommitRecordReaderTest, PiecesCutAnywhereReadAsTheWhole) {
    // The data includes a two-byte character to split, an empty body that leaves two NULs in a
    // row, and records with no, one and two parents.
    const std::string output = record(fields(idB, "5", "b\xC3\xA9 one\nsecond")) + record(fields("", "6", "", idB)) +
                               record(fields(idA + " " + idB, "7", "three"));
    const std::vector<Commit> whole = CommitRecordReader::readAll(output, Body::firstLine);
    ASSERT_EQ(whole.size(), 3u);
    for (std::size_t first = 0; first <= output.size(); ++first) {
        // Each pair of cuts makes three pieces. Gap 0 leaves the middle one empty, and gap 37 can
        // put both cuts inside one 40-character id, as with cuts at 1 and 38. Near the end the
        // second cut is clamped to the output's size.
        for (std::size_t gap : {0, 1, 5, 37, 151}) {
            const std::size_t second = std::min(output.size(), first + gap);
            CommitRecordReader reader(Body::firstLine);
            std::vector<Commit> read;
            auto keep = [&read](Commit&& commit) { read.push_back(std::move(commit)); };
            reader.read(std::string_view(output).substr(0, first), keep);
            reader.read(std::string_view(output).substr(first, second - first), keep);
            reader.read(std::string_view(output).substr(second), keep);
            // Called once, after the last piece, when no more bytes will follow.
            reader.finish();
            ASSERT_EQ(read.size(), whole.size()) << first << " " << second;
            for (std::size_t i = 0; i < whole.size(); ++i) {
                ASSERT_EQ(read[i].id, whole[i].id);
                ASSERT_EQ(read[i].parents, whole[i].parents);
                ASSERT_EQ(read[i].title, whole[i].title);
                ASSERT_EQ(read[i].body, whole[i].body);
            }
        }
    }
}

// A record git could not have written fails the read: the history is never
// silently shorter than the repository's.
TEST(CommitRecordReaderTest, ARecordGitCouldNotHaveWrittenFailsTheRead) {
    auto with = [](std::size_t field, std::string value) {
        auto changed = fields(idB, "5", "b");
        changed[field] = std::move(value);
        return record(changed);
    };
    const std::string good = record(fields(idB, "5", "b"));
    std::string tenFields = good;
    // The last 'b' is the body itself, so erasing from there removes the body and its NUL. Ten
    // properly ended fields remain, and only the eleventh is absent.
    tenFields.erase(tenFields.rfind('b'));
    // Blank output differs from the empty output accepted earlier: its bytes begin a record that
    // no NUL ends. The single newline after a good record fails likewise, so the valid commit
    // before it doesn't rescue the read.
    const std::pair<const char*, std::string> cases[] = {
        {"an id that is no object id", with(0, "c0ffee")},
        {"an id with a line break", with(0, idA + "\n")},
        {"an empty id", with(0, "")},
        {"a tree that is no object id", with(2, "tree")},
        {"a parent that is no object id", with(1, idA + " p2")},
        {"parents apart by two spaces", with(1, idA + "  " + idB)},
        {"a record cut short", good + tenFields},
        {"bytes after the last record", good + "\n"},
        {"a blank output", "\n  \n"},
    };
    for (const auto& [name, output] : cases) {
        SCOPED_TRACE(name);
        try {
            CommitRecordReader::readAll(output, Body::firstLine);
            // Reached only if nothing was thrown. It is non-fatal, so the remaining cases still
            // run.
            ADD_FAILURE() << "read";
        } catch (const GitError& error) {
            EXPECT_EQ(error.kind(), GitError::Case::logFailed);
        }
    }
}

}  // namespace commit_record_reader_tests
