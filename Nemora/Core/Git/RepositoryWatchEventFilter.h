#pragma once

#include <QString>

namespace nemora {

// Decides which changed paths of a repository folder matter to the window.
// Paths are relative to the repository root ("src/a.c", ".git/HEAD"), so
// the folders above the repository never decide anything.
class RepositoryWatchEventFilter {
public:
    static bool isRelevant(const QString& relativePath);

    // A folder (relative to the root) in which no watch is placed: build and
    // dependency folders, and git's object store.
    static bool isIgnoredDirectory(const QString& relativePath);

    // HEAD, packed-refs, anything under refs/ or the stash's reflog: a
    // commit, checkout, reset, branch or stash change happened.
    static bool isReferenceChange(const QString& relativePath);

    // The index file: staging happened, or only its file statistics were
    // refreshed; only its entries tell which.
    static bool isIndexChange(const QString& relativePath);
};

}  // namespace nemora
