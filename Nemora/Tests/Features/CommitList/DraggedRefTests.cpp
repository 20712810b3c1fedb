// What a drop of text on a branch chip means: only refs of this repository
// as loaded (or "HEAD" while detached) open a menu, "HEAD" is handed to git
// as its commit, and remote or HEAD targets are never merged into.
#include "Features/CommitList/DraggedRef.h"

#include <kelvane/RefReader/RefsByCommit.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace dragged_ref_tests {

using namespace nemora;
using kelvane::GitRef;
using kelvane::RefType;

namespace {

// Differs from the "a1" and "b2" of the loaded refs, so a result holding it can only have come
// from the detached HEAD argument or the HEAD chip.
const std::string head = "c0ffee";

// Two pairs of refs share a commit: main and origin/main sit on a1, feature and release-1 on b2. A
// commit alone therefore can't tell which ref was dragged, and the cases below have to match by
// name and type.
kelvane::RefsByCommit loadedRefs() {
    kelvane::RefsByCommit refs;
    refs.append(GitRef("main", "a1", RefType::localBranch));
    refs.append(GitRef("origin/main", "a1", RefType::remoteBranch));
    refs.append(GitRef("feature", "b2", RefType::localBranch));
    refs.append(GitRef("release-1", "b2", RefType::tag));
    return refs;
}

}  // namespace

// The prefix is what lets a drop tell a tag from a branch of the same name. Both kinds of branch
// travel under their plain name, the remote one with its remote in front.
TEST(DraggedRefTest, PayloadNamesTagsByTheirFullRef) {
    EXPECT_EQ(DraggedRef::payload(GitRef("feature", "b2", RefType::localBranch)), QStringLiteral("feature"));
    EXPECT_EQ(DraggedRef::payload(GitRef("origin/main", "a1", RefType::remoteBranch)), QStringLiteral("origin/main"));
    EXPECT_EQ(DraggedRef::payload(GitRef("release-1", "b2", RefType::tag)), QStringLiteral("refs/tags/release-1"));
}

TEST(DraggedRefTest, DropsOpenAMenuOnlyForRefsOfThisRepository) {
    struct Case {
        const char* label;
        QString payload;
        GitRef target;
        std::optional<std::string> detachedHead;
        // None: no menu.
        std::optional<BranchDropOperation::Kind> kind;
        // Rows that expect no menu leave this and the next two fields out. Their defaults are
        // never compared, because the loop moves on once both sides are empty.
        std::string sourceRevision = {};
        std::string targetRevision = {};
        // Compared for branch operations only, so the value in the two tag rows has no effect on
        // the result.
        bool offersMerge = true;
    };
    const GitRef main("main", "a1", RefType::localBranch);
    const GitRef originMain("origin/main", "a1", RefType::remoteBranch);
    // The chip shown for a detached HEAD: its name is "HEAD", and its commit is the same one the
    // rows pass as detachedHead.
    const GitRef headChip("HEAD", head, RefType::localBranch);
    const GitRef tag("release-1", "b2", RefType::tag);
    using Kind = BranchDropOperation::Kind;
    // The HEAD rows show the substitution on either side. Dropping "HEAD" on main while detached
    // at c0ffee gives source c0ffee and target main; dropping feature on the HEAD chip gives
    // source feature and target c0ffee. Without a detached commit "HEAD" opens nothing, and
    // neither does HEAD dropped on itself.
    const std::vector<Case> cases{
        {"a branch on a branch", "feature", main, std::nullopt, Kind::branch, "feature", "main", true},
        {"a remote branch on a branch", "origin/main", GitRef("feature", "b2", RefType::localBranch), std::nullopt,
         Kind::branch, "origin/main", "feature", true},
        {"a tag on a branch", "refs/tags/release-1", main, std::nullopt, Kind::tag, "release-1", "main", true},
        {"a branch on itself", "main", main, std::nullopt, std::nullopt},
        {"a branch on a tag", "feature", tag, std::nullopt, std::nullopt},
        {"text from another program", "hello world", main, std::nullopt, std::nullopt},
        {"an option", "--exec=touch x", main, std::nullopt, std::nullopt},
        {"a tag that is an option", "refs/tags/--delete", main, std::nullopt, std::nullopt},
        {"an unknown tag", "refs/tags/nope", main, std::nullopt, std::nullopt},
        {"a tag name dropped as a branch", "release-1", main, std::nullopt, std::nullopt},
        {"a branch name dropped as a tag", "refs/tags/feature", main, std::nullopt, std::nullopt},
        {"HEAD while on a branch", "HEAD", main, std::nullopt, std::nullopt},
        {"HEAD while detached merges its commit", "HEAD", main, head, Kind::branch, head, "main", true},
        {"HEAD on the HEAD chip", "HEAD", headChip, head, std::nullopt},
        {"onto a remote branch only rebases", "feature", originMain, std::nullopt, Kind::branch, "feature",
         "origin/main", false},
        {"onto the detached HEAD only rebases, onto its commit", "feature", headChip, head, Kind::branch, "feature",
         head, false},
        {"a tag moved to the detached HEAD goes to its commit", "refs/tags/release-1", headChip, head, Kind::tag,
         "release-1", head, false},
    };
    const auto refs = loadedRefs();
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.label);
        const auto operation = DraggedRef::operation(testCase.payload, testCase.target, refs, testCase.detachedHead);
        // Has to be fatal: past this check both optionals are either filled or empty, which makes
        // the dereferences of the operation and of the expected kind below valid.
        ASSERT_EQ(operation.has_value(), testCase.kind.has_value());
        if (!operation) continue;
        EXPECT_EQ(operation->kind, *testCase.kind);
        // The target keeps the name on the chip, "HEAD" included, while targetRevision carries
        // what git is given. For the HEAD chip these are "HEAD" and "c0ffee".
        EXPECT_EQ(operation->target, testCase.target.name);
        EXPECT_EQ(operation->sourceRevision, testCase.sourceRevision);
        EXPECT_EQ(operation->targetRevision, testCase.targetRevision);
        if (operation->kind == Kind::branch) {
            EXPECT_EQ(operation->offersMerge, testCase.offersMerge);
        }
    }
}

// Two drops with the same payload, target and refs still get different ids, so a repeated drop can
// be told from the one before it.
TEST(DraggedRefTest, EveryDropIsANewOperation) {
    const auto refs = loadedRefs();
    const GitRef main("main", "a1", RefType::localBranch);
    const auto first = DraggedRef::operation(QStringLiteral("feature"), main, refs, std::nullopt);
    const auto second = DraggedRef::operation(QStringLiteral("feature"), main, refs, std::nullopt);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->id, second->id);
}

}  // namespace dragged_ref_tests
