/*
 * Checks the file rows built from one side of a working tree change or from a commit. The id joins
 * the path with the list the row belongs to, so one path can appear in several lists and still be
 * told apart in a selection. Equality also looks at the change type, while hashing uses the id
 * alone. The icon and colour of a row follow from its change type.
 */
#include "Core/Domain/GitFile.h"

#include "Core/Domain/GitChangeTypePresentation.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

namespace git_file_tests {

using kelvane::CommittedFile;
using kelvane::GitChangeType;
using kelvane::WorkingTreeFile;
using nemora::GitFile;

TEST(GitFileTest, BothSidesOfAPathAreDistinctRows) {
    // The first change is the staged one, the second the unstaged one; the two rows made from this
    // file each take their own side.
    const WorkingTreeFile both("src/a.txt", GitChangeType::added(), GitChangeType::modified());
    const GitFile staged = GitFile::staged(both);
    const GitFile unstaged = GitFile::unstaged(both);
    const GitFile committed = GitFile::committed(CommittedFile("src/a.txt", GitChangeType::added()));

    EXPECT_EQ(staged.id(), "src/a.txt::staged");
    EXPECT_EQ(unstaged.id(), "src/a.txt::unstaged");
    EXPECT_EQ(committed.id(), "src/a.txt::committed");
    EXPECT_EQ(staged.path(), "src/a.txt");
    EXPECT_EQ(staged.changeType(), GitChangeType::added());
    EXPECT_EQ(unstaged.changeType(), GitChangeType::modified());
    EXPECT_NE(staged, unstaged);
    EXPECT_NE(committed, staged);  // same path and change, other list
    // A committed row has no working tree file behind it, so callers must expect null here.
    EXPECT_EQ(committed.workingTreeFile(), nullptr);
    ASSERT_NE(staged.workingTreeFile(), nullptr);
    EXPECT_EQ(staged.workingTreeFile()->path(), "src/a.txt");

    std::unordered_set<GitFile> selection{staged, unstaged, committed};
    EXPECT_EQ(selection.size(), 3u);
}

// hasId answers what comparing with id() would, also for paths that look
// like ids themselves.
TEST(GitFileTest, HasIdAgreesWithTheBuiltId) {
    const WorkingTreeFile plain("a", GitChangeType::modified(), GitChangeType::modified());
    // The path of this row is itself "a::staged", which is also the full id of the first row. Its
    // own id is "a::staged::unstaged", so hasId must accept that and reject the bare path.
    const WorkingTreeFile tricky("a::staged", std::nullopt, GitChangeType::modified());
    const std::vector<GitFile> rows{GitFile::staged(plain), GitFile::unstaged(plain), GitFile::unstaged(tricky),
                                    GitFile::committed(CommittedFile("a", GitChangeType::added()))};
    // Besides the real ids, the values hold near misses: the bare path, an empty text, another
    // path of equal length, a suffix one letter short, a longer path, and the right path with the
    // wrong list.
    const std::vector<std::string> values{"a::staged", "a::unstaged", "a::committed", "a::staged::unstaged",
                                          "a",         "",            "b::staged",    "a::stage",
                                          "aa::staged", "a::staged::staged"};
    for (const auto& row : rows) {
        for (const auto& value : values) EXPECT_EQ(row.hasId(value), row.id() == value) << row.id() << " / " << value;
    }
}

TEST(GitFileTest, ASideWithoutAChangeReadsAsModified) {
    // The staged side is absent, and the row falls back to modified instead of borrowing
    // "untracked" from the other side.
    const GitFile staged = GitFile::staged(WorkingTreeFile("x", std::nullopt, GitChangeType::untracked()));
    EXPECT_EQ(staged.changeType(), GitChangeType::modified());
    EXPECT_EQ(nemora::changeTypeIconName(staged.changeType()), QStringLiteral("document-edit"));
    EXPECT_EQ(nemora::changeTypeIconColor(staged.changeType()), QColor(0xFF, 0x95, 0x00));
}

// Rows that differ only in their change share a hash, here for the id "f::committed". That is
// allowed, since equal rows still hash alike; a hash container separates them by comparing.
TEST(GitFileTest, EqualityComparesTheChangeTypeButHashingOnlyTheId) {
    const GitFile added = GitFile::committed(CommittedFile("f", GitChangeType::added()));
    const GitFile deleted = GitFile::committed(CommittedFile("f", GitChangeType::deleted()));
    const GitFile fromA = GitFile::committed(CommittedFile("f", GitChangeType::renamed("a")));
    const GitFile fromB = GitFile::committed(CommittedFile("f", GitChangeType::renamed("b")));
    EXPECT_NE(added, deleted);
    // The old path is part of a rename, so the same file renamed from "a" and from "b" gives
    // unequal rows.
    EXPECT_NE(fromA, fromB);
    EXPECT_EQ(fromA, GitFile::committed(CommittedFile("f", GitChangeType::renamed("a"))));
    const std::hash<GitFile> hash;
    EXPECT_EQ(hash(added), hash(deleted));
    EXPECT_EQ(qHash(fromA), qHash(fromB));
}

TEST(GitFileTest, ChangeTypePresentation) {
    struct Case {
        GitChangeType change;
        const char* icon;
        QColor color;
    };
    const QColor green(0x34, 0xC7, 0x59), orange(0xFF, 0x95, 0x00), blue(0x00, 0x7A, 0xFF), red(0xFF, 0x3B, 0x30);
    // Icon and colour are chosen separately: a rename shares its icon with a modification but not
    // its colour, and a deletion shares red with a conflict but not its icon.
    const Case cases[] = {
        {GitChangeType::added(), "document-new", green},
        {GitChangeType::untracked(), "document-new", green},
        {GitChangeType::modified(), "document-edit", orange},
        {GitChangeType::renamed("old"), "document-edit", blue},
        {GitChangeType::deleted(), "edit-delete", red},
        {GitChangeType::conflicted(), "dialog-warning", red},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(nemora::changeTypeIconName(test.change), QString::fromLatin1(test.icon)) << describe(test.change);
        EXPECT_EQ(nemora::changeTypeIconColor(test.change), test.color) << describe(test.change);
    }
}

}  // namespace git_file_tests
