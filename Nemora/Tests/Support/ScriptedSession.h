#pragma once

// A repository session over the scripted engine, opened through the test
// shell, with the branch state a test describes: refs, HEAD, upstreams with
// their ahead/behind counts. For menus and dialogs that read the session.
//
//   ScriptedSession s;
//   s.ref("c1", "main", RefType::localBranch).ref("c1", "origin/main", RefType::remoteBranch);
//   s.current("main", "c1").tracks("main", "origin", "main", 0, 0);
//   RepositorySession& session = s.open();

#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Services/Settings/AppSettings.h"
#include "Core/Services/UserDefaults.h"
#include "Support/FakeGitRepository.h"
#include "Support/SessionReporters.h"
#include "Support/SessionShell.h"
#include "Support/TaskWait.h"

#include <kelvane/Models/BranchSyncState.h>
#include <kelvane/RefReader/RefsByCommit.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

namespace nemora::testing {

struct ScriptedSession : SessionReporters {
    using Protocol = kelvane::GitRepositoryProtocol;

    ScriptedSession() {
        // An origin on GitHub, which the remote actions insist on.
        QDir(folder.path()).mkpath(QStringLiteral(".git"));
        QFile config(folder.filePath(QStringLiteral(".git/config")));
        if (config.open(QIODevice::WriteOnly)) config.write("[remote \"origin\"]\n\turl = https://github.com/owner/repo.git\n");
        settings.setAutoFetchInterval(0);
    }
    ~ScriptedSession() {
        shell.reset();
        drainEvents();
    }

    ScriptedSession& ref(const std::string& commit, const std::string& name, kelvane::RefType type) {
        refs.append(kelvane::GitRef(name, commit, type));
        return *this;
    }
    // Nothing checked out by name: a detached HEAD at `commit`.
    ScriptedSession& current(std::optional<std::string> branch, const std::string& commit) {
        headBranch = std::move(branch);
        head = commit;
        return *this;
    }
    ScriptedSession& tracks(const std::string& branch, const std::string& remote, const std::string& remoteBranch,
                            std::int64_t ahead, std::int64_t behind) {
        kelvane::BranchSyncState state;
        state.upstream = kelvane::Upstream{remote, remoteBranch};
        state.aheadBehind.ahead = ahead;
        state.aheadBehind.behind = behind;
        syncStates[branch] = state;
        return *this;
    }

    RepositorySession& open() {
        fake->on(&Protocol::getRefs).returns(refs);
        fake->on(&Protocol::getHEADBranch).returns(headBranch);
        fake->on(&Protocol::getHEAD).returns(std::optional<std::string>(head));
        fake->on(&Protocol::resolveCommit).returns(std::optional<std::string>(head));
        fake->on(&Protocol::getBranchSyncState).returns(syncStates);
        auto context = std::make_unique<RepositoryContext>(fake, path, auth, crashes, clock);
        waitForTask(shell->open(std::move(context)));
        // The open leaves origin's tag names loading behind it; on a busy
        // machine that git would land in the test's own log.
        fake->waitForCall(&Protocol::getRemoteTagNames);
        // Only what a test does from here is logged.
        drainEvents();
        fake->clearCalls();
        return *shell->current();
    }

    QTemporaryDir scratch;
    UserDefaults defaults{scratch.filePath(QStringLiteral("defaults.json"))};
    AppSettings settings{defaults};
    QTemporaryDir folder;
    std::filesystem::path path = folder.path().toStdString();
    std::shared_ptr<FakeGitRepository> fake = std::make_shared<FakeGitRepository>(path);
    std::unique_ptr<SessionShell> shell = std::make_unique<SessionShell>(settings, alerts, analytics, crashes, clock);

    kelvane::RefsByCommit refs;
    std::optional<std::string> headBranch;
    std::string head;
    std::unordered_map<std::string, kelvane::BranchSyncState> syncStates;
};

}  // namespace nemora::testing
