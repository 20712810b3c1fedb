/*
 * Pins down how a changed path is classified, using plain strings and no file system. The paths
 * are relative to the repository root with forward slashes, and git's own files are recognised by
 * a leading .git component. One check decides whether a change matters at all, another which
 * folders need no watch, and two more pick out changes to references and to the index. The checks
 * are called without an object, so the cases do not depend on their order.
 */
#include "Core/Git/RepositoryWatchEventFilter.h"

#include <gtest/gtest.h>

namespace repository_watch_event_filter_tests {

using nemora::RepositoryWatchEventFilter;

TEST(RepositoryWatchEventFilterTest, KeepsWhatTheWindowShowsAndDropsBookkeeping) {
    struct Case {
        const char* path;
        bool relevant;
    };
    const Case cases[] = {
        {"src/main.c", true},
        {".git/HEAD", true},
        {".git/refs/heads/main", true},
        {".git/packed-refs", true},
        {".git/logs/HEAD", true},
        // Staging; whether its entries changed is the watcher's to tell.
        {".git/index", true},
        // git's own writes: temporary indexes, locks, fetches and objects.
        {".git/index.lock", false},
        {".git/index.stash.123", false},
        {".git/refs/heads/main.lock", false},
        {".git/FETCH_HEAD", false},
        {".git/ORIG_HEAD", false},
        {".git/objects/ab/cdef", false},
        // Tracked lock files of package managers are ordinary files.
        {"Cargo.lock", true},
        {"web/yarn.lock", true},
        // Editor and temporary files.
        {"notes.txt~", false},
        {".main.c.swp", false},
        {"build.tmp", false},
        // Build and dependency folders, as whole components only.
        {"app/node_modules/x/index.js", false},
        {"target/debug/a.o", false},
        {"src/targets/a.c", true},
        {"src/.cache/x", false},
    };
    for (const auto& c : cases) {
        // A failed row does not stop the loop, and the path in the message tells which one it was.
        EXPECT_EQ(RepositoryWatchEventFilter::isRelevant(QString::fromUtf8(c.path)), c.relevant) << c.path;
    }
}

TEST(RepositoryWatchEventFilterTest, ObjectStoreAndBuildFoldersGetNoWatch) {
    EXPECT_TRUE(RepositoryWatchEventFilter::isIgnoredDirectory(".git/objects"));
    // Folders below an ignored one are ignored too, not just the folder itself.
    EXPECT_TRUE(RepositoryWatchEventFilter::isIgnoredDirectory(".git/objects/ab"));
    EXPECT_TRUE(RepositoryWatchEventFilter::isIgnoredDirectory("web/node_modules"));
    EXPECT_FALSE(RepositoryWatchEventFilter::isIgnoredDirectory(".git/refs"));
    // Here "targets" merely begins with the build folder name "target"; a prefix match would leave
    // this source folder unwatched.
    EXPECT_FALSE(RepositoryWatchEventFilter::isIgnoredDirectory("src/targets"));
}

TEST(RepositoryWatchEventFilterTest, ReferenceChangesAreHeadPackedRefsRefsAndTheStashReflog) {
    EXPECT_TRUE(RepositoryWatchEventFilter::isReferenceChange(".git/HEAD"));
    EXPECT_TRUE(RepositoryWatchEventFilter::isReferenceChange(".git/packed-refs"));
    EXPECT_TRUE(RepositoryWatchEventFilter::isReferenceChange(".git/refs/heads/topic"));
    EXPECT_TRUE(RepositoryWatchEventFilter::isReferenceChange(".git/logs/refs/stash"));
    // Relevant in the table above, yet not a reference change: the two checks answer different
    // questions.
    EXPECT_FALSE(RepositoryWatchEventFilter::isReferenceChange(".git/logs/HEAD"));
    // A folder named refs in the working tree counts as ordinary content.
    EXPECT_FALSE(RepositoryWatchEventFilter::isReferenceChange("refs/notes.txt"));
    EXPECT_TRUE(RepositoryWatchEventFilter::isIndexChange(".git/index"));
    EXPECT_FALSE(RepositoryWatchEventFilter::isIndexChange(".git/index.lock"));
    // The match is anchored at the root, so an index deeper in the tree is not taken for this
    // repository's own.
    EXPECT_FALSE(RepositoryWatchEventFilter::isIndexChange("src/.git/index"));
}

}  // namespace repository_watch_event_filter_tests
