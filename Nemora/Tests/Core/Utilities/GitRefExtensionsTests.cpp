/*
 * Checks shortName, which removes the leading remote from a remote branch and leaves local
 * branches, tags and stashes whole, slashes included.
 */
#include "Core/Utilities/GitRefExtensions.h"

#include <gtest/gtest.h>

namespace git_ref_extensions_tests {

using kelvane::GitRef;
using kelvane::RefType;

TEST(GitRefExtensionsTest, ShortNameDropsOnlyTheRemoteOfRemoteBranches) {
    struct Case {
        const char* name;
        RefType type;
        const char* expected;
    };
    // Only one separator goes with the remote, so "origin//x" keeps "/x", and a leading slash is
    // skipped before the remote. Names with nothing after the remote stay as they are, so the
    // result is not empty.
    const Case cases[] = {
        {"origin/main", RefType::remoteBranch, "main"},
        {"origin/feature/login", RefType::remoteBranch, "feature/login"},
        {"origin//x", RefType::remoteBranch, "/x"},
        {"/origin/x", RefType::remoteBranch, "x"},
        {"origin", RefType::remoteBranch, "origin"},
        {"origin/", RefType::remoteBranch, "origin/"},
        {"feature/login", RefType::localBranch, "feature/login"},
        {"release/1.0", RefType::tag, "release/1.0"},
        {"stash@{0}", RefType::stash, "stash@{0}"},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(nemora::shortName(GitRef(test.name, "abc", test.type)), test.expected) << test.name;
    }
}

}  // namespace git_ref_extensions_tests
