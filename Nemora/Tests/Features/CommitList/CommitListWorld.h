#pragma once

// A repository session over the scripted engine for the commit list's tests:
// the engine answers from the fields below, so a test sets the repository's
// state, loads it, changes it and refreshes.

#include "Support/SessionWorld.h"
#include "Support/TaskWait.h"

#include <kelvane/Models/Branches.h>
#include <kelvane/Models/BranchSyncState.h>
#include <kelvane/Models/Commit.h>
#include <kelvane/Models/Stash.h>
#include <kelvane/Models/WorkingTreeStatus.h>
#include <kelvane/RefReader/RefsByCommit.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace nemora::testing {

inline kelvane::Commit commitWithId(const std::string& id) {
    kelvane::Commit commit;
    commit.id = id;
    commit.title = "commit " + id;
    return commit;
}

struct CommitListWorld : SessionWorld {
    // The repository as the engine reports it; read on the engine's threads.
    std::mutex mutex;
    std::vector<kelvane::Commit> commits;
    kelvane::RefsByCommit refs;
    std::optional<std::string> headBranch;
    std::optional<std::string> head;
    std::unordered_map<std::string, kelvane::BranchSyncState> syncStates;
    std::vector<kelvane::Stash> stashes;

    CommitListWorld() {
        fake->on(&Protocol::getAllCommits).answers([this](std::int64_t, const std::vector<std::string>&) {
            std::lock_guard lock(mutex);
            return commits;
        });
        fake->on(&Protocol::getRefs).answers([this] {
            std::lock_guard lock(mutex);
            return refs;
        });
        fake->on(&Protocol::getHEADBranch).answers([this] {
            std::lock_guard lock(mutex);
            return headBranch;
        });
        fake->on(&Protocol::getHEAD).answers([this] {
            std::lock_guard lock(mutex);
            return head;
        });
        fake->on(&Protocol::getBranchSyncState).answers([this] {
            std::lock_guard lock(mutex);
            return syncStates;
        });
        fake->on(&Protocol::getStashes).answers([this] {
            std::lock_guard lock(mutex);
            return stashes;
        });
    }

    ~CommitListWorld() {
        // A session must not go while an action it started still runs.
        processEventsUntil([this] { return actionsSettled(); });
        session.shutdown();
    }

    // History `ids`, newest first, on branch main at the first commit.
    void history(const std::vector<std::string>& ids) {
        std::lock_guard lock(mutex);
        commits.clear();
        for (const auto& id : ids) commits.push_back(commitWithId(id));
        if (!ids.empty()) {
            headBranch = "main";
            head = ids.front();
        }
    }
    void ref(const std::string& commit, const std::string& name, kelvane::RefType type) {
        std::lock_guard lock(mutex);
        refs.append(kelvane::GitRef(name, commit, type));
    }
    void tracks(const std::string& branch, const std::string& upstream, std::int64_t ahead, std::int64_t behind) {
        std::lock_guard lock(mutex);
        const auto slash = upstream.find('/');
        syncStates[branch] = kelvane::BranchSyncState{
            kelvane::Upstream{upstream.substr(0, slash), upstream.substr(slash + 1)}, kelvane::AheadBehind{ahead, behind}};
    }

    void load() {
        waitForTask(context().loadInitialData(500));
        context().cancelBackgroundWork();
        drainEvents();
    }
    void refreshBranches() {
        waitForTask(context().refreshBranches());
        drainEvents();
    }
};

}  // namespace nemora::testing
