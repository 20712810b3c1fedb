#pragma once

#include <kelvane/Extensions/AsyncStream.h>
#include <kelvane/GitCommand/GitError.h>
#include <kelvane/GitRepository/GitEvent.h>
#include <kelvane/ObjectCache/CacheKey.h>
#include <kelvane/ObjectCache/ObjectCacheProtocol.h>
#include "Support/GitFixture.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kelvane::testing {

// The events delivered so far, drained from the stream.
inline std::vector<GitEvent> drainEvents(AsyncStream<GitEvent>& stream) {
    std::vector<GitEvent> events;
    while (auto event = stream.tryNext()) events.push_back(std::move(*event));
    return events;
}

inline std::vector<std::string> eventNames(const std::vector<GitEvent>& events) {
    std::vector<std::string> names;
    for (const auto& event : events) names.emplace_back(event.caseName());
    return names;
}

inline std::vector<std::string> drainEventNames(AsyncStream<GitEvent>& stream) {
    return eventNames(drainEvents(stream));
}

// The GitError case `body` throws; fails the test when it throws nothing or something else.
inline std::optional<GitError> caughtGitError(const std::function<void()>& body) {
    try {
        body();
    } catch (const GitError& error) {
        return error;
    }
    return std::nullopt;
}

// Cache entries that describe HEAD, refs, one commit and the index; filled with
// placeholder values so a test can see which of them an operation dropped.
struct StaleCacheEntries {
    std::filesystem::path repo;

    std::vector<CacheKey> keys() const {
        return {CacheKey::head(), CacheKey::refs(), CacheKey::commit("0123456789abcdef"),
                CacheKey::indexSnapshot(repo / ".git" / "index")};
    }
    void fill(ObjectCacheProtocol& cache) const {
        for (const auto& key : keys()) cache.set(key, std::string("stale"));
    }
    // The names of the entries still cached.
    std::vector<std::string> remaining(ObjectCacheProtocol& cache) const {
        static const char* names[] = {"head", "refs", "commit", "index"};
        std::vector<std::string> left;
        const auto all = keys();
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (cache.contains(all[i])) left.emplace_back(names[i]);
        }
        return left;
    }
};

// main with "f" = base, then `theirs` on branch `branch` and `ours` on main,
// each changing the same line of "f". HEAD is main afterwards.
inline void makeConflictingBranches(GitFixture& fixture, const std::string& branch,
                                    const std::string& ours = "ours\n", const std::string& theirs = "theirs\n") {
    fixture.commitFile("f", "base\n", "base");
    fixture.gitOK({"checkout", "-q", "-b", branch});
    fixture.commitFile("f", theirs, "theirs");
    fixture.gitOK({"checkout", "-q", "main"});
    fixture.commitFile("f", ours, "ours");
}

}  // namespace kelvane::testing
