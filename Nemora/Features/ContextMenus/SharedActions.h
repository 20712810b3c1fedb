#pragma once

#include "Features/ContextMenus/MenuItem.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>

namespace nemora {

class RepositoryActions;
class RepositorySession;

// The items that the commit, branch and tag menus share. Git items run their
// action through the session's facade as a context-menu action, in a task
// nobody waits for; without a session they do nothing. The two create items
// only call the menu's closure.
class SharedActions {
public:
    using Action = std::function<void()>;

    static MenuItem checkoutCommit(std::string ref, RepositorySession* session,
                                   TextKey title = LocalizedKey(QStringLiteral("contextMenu.shared.checkoutThisCommit")));
    static MenuItem createBranchAtCommit(Action action);
    static MenuItem cherryPickCommit(std::string ref, RepositorySession* session);
    static MenuItem revertCommit(std::string ref, RepositorySession* session);
    // A submenu of soft, mixed and hard; each moves the current branch,
    // whatever `branchName` says (it only chooses the title).
    static MenuItem resetBranchToCommit(std::string ref, const std::string& branchName, RepositorySession* session);
    static MenuItem createTagAtCommit(Action action);
    static MenuItem copyBranch(std::string branch);
    static MenuItem copyCommitSha(std::string ref);
    static MenuItem checkoutBranch(std::string branch, RepositorySession* session);
    // `branch` without the remote: origin's branch of that name is checked out
    // as a local branch of that name.
    // Creates or resets `branch` to `remoteBranch` ("upstream/feature").
    static MenuItem checkoutRemoteBranch(std::string branch, std::string remoteBranch, RepositorySession* session);
    // Merges `targetBranch` into the current branch.
    static MenuItem mergeBranch(const std::string& sourceBranch, std::string targetBranch, RepositorySession* session);
    static MenuItem rebaseBranch(std::string sourceBranch, std::string ontoBranch, RepositorySession* session);
    // Without a branch: the current one.
    static MenuItem pullBranch(RepositorySession* session, std::optional<std::string> branch, bool isEnabled);
    static MenuItem pushBranch(RepositorySession* session, std::optional<std::string> branch, bool isEnabled);

    // "origin/feature/x" -> "feature/x", "feature/x" -> "x", "main" -> "main".
    static std::string menuBranchName(const std::string& name);

    // Runs `call` on the session's actions in a detached task, its result
    // dropped (failures are the facade's to show). Nothing without a session.
    static Action run(RepositorySession* session, std::function<QCoro::Task<bool>(RepositoryActions&)> call);
    static void copyToClipboard(const std::string& text);
};

}  // namespace nemora
