/*
 * Makes the menu items shared by several context menus and binds each to what it does. Git items
 * wrap one RepositoryActions call in run(), which starts it as a detached task and passes an
 * escaping exception to the session's error reporter. Titles, shortcuts and enabled states are
 * settled when the item is built, from the session's state at that moment, whereas the call itself
 * happens when the item is chosen. Copy items need no session, and the create items merely carry
 * the closure they are given.
 */
#include "Features/ContextMenus/SharedActions.h"

#include "Core/Git/RepositoryActions.h"
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Services/ErrorReporting.h"
#include "Core/Utilities/DetachedTask.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

namespace nemora {

namespace {

constexpr auto sharedSource = AnalyticsSource::contextMenu;

// Turns a Task<bool> into the Task<void> that run() starts. The result is discarded, but an
// exception still passes through the co_await to the error handler.
QCoro::Task<void> dropResult(QCoro::Task<bool> task) { co_await std::move(task); }

// Nullopt stands for both no session and no current branch name, so callers need no null check of
// their own.
std::optional<std::string> currentBranch(RepositorySession* session) {
    return session ? session->context().currentBranchName() : std::nullopt;
}

}  // namespace

SharedActions::Action SharedActions::run(RepositorySession* session,
                                         std::function<QCoro::Task<bool>(RepositoryActions&)> call) {
    // The action may be kept long after the menu was built, so it holds a QPointer, which becomes
    // null when the session is destroyed; a raw pointer would dangle. `call` is kept, not used up,
    // so the action can run more than once.
    return [session = QPointer<RepositorySession>(session), call = std::move(call)] {
        if (!session) return;
        auto task = call(session->actions());
        // The error handler captures the reporter's address, not the session.
        startDetached(session, dropResult(std::move(task)),
                      [reporter = &session->errorReporter()](std::exception_ptr error) { reporter->showAlert(error); });
    };
}

void SharedActions::copyToClipboard(const std::string& text) {
    // The text is converted from UTF-8 and replaces what the clipboard held.
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

MenuItem SharedActions::checkoutCommit(std::string ref, RepositorySession* session, TextKey title) {
    // Uses the same facade call as checkoutBranch(), with a commit id in place of a branch name.
    return MenuItem::button(std::move(title), run(session, [ref](RepositoryActions& actions) {
                                return actions.checkoutBranch(ref, false, sharedSource);
                            }));
}

MenuItem SharedActions::createBranchAtCommit(Action action) {
    return MenuItem::button(LocalizedKey(QStringLiteral("contextMenu.shared.createBranchHere")), std::move(action));
}

MenuItem SharedActions::cherryPickCommit(std::string ref, RepositorySession* session) {
    return MenuItem::button(LocalizedKey(QStringLiteral("contextMenu.shared.cherryPick")),
                            run(session, [ref](RepositoryActions& actions) { return actions.cherryPick(ref, sharedSource); }));
}

MenuItem SharedActions::revertCommit(std::string ref, RepositorySession* session) {
    return MenuItem::button(LocalizedKey(QStringLiteral("contextMenu.shared.revertCommit")),
                            run(session, [ref](RepositoryActions& actions) { return actions.revertCommit(ref, sharedSource); }));
}

MenuItem SharedActions::resetBranchToCommit(std::string ref, const std::string& branchName,
                                            RepositorySession* session) {
    // With "main" checked out and "main" passed in, the title speaks of the current branch. A
    // different name, no session or no current branch gives the general title.
    const auto current = currentBranch(session);
    TextKey title = current && *current == branchName
                        ? LocalizedKey(QStringLiteral("contextMenu.shared.resetCurrentBranchToCommit"))
                        : LocalizedKey(QStringLiteral("contextMenu.shared.resetBranchToCommit"));
    // Makes one separate action per mode. The raw session pointer is used only while the submenu
    // is being built; run() puts it in a QPointer for later.
    auto reset = [session, ref](kelvane::ResetMode mode) {
        return run(session, [ref, mode](RepositoryActions& actions) { return actions.reset(ref, mode, sharedSource); });
    };
    return MenuItem::submenu(
        std::move(title),
        {MenuItem::button(LocalizedKey(QStringLiteral("contextMenu.shared.resetSoft")), reset(kelvane::ResetMode::soft)),
         MenuItem::button(LocalizedKey(QStringLiteral("contextMenu.shared.resetMixed")),
                          reset(kelvane::ResetMode::mixed)),
         MenuItem::button(LocalizedKey(QStringLiteral("contextMenu.shared.resetHard")),
                          reset(kelvane::ResetMode::hard))});
}

MenuItem SharedActions::createTagAtCommit(Action action) {
    return MenuItem::button(LocalizedKey(QStringLiteral("contextMenu.shared.createTagHere")), std::move(action));
}

MenuItem SharedActions::copyBranch(std::string branch) {
    return MenuItem::button(LocalizedKey(QStringLiteral("contextMenu.shared.copyBranchName")),
                            [branch] { copyToClipboard(branch); });
}

MenuItem SharedActions::copyCommitSha(std::string ref) {
    return MenuItem::button(LocalizedKey(QStringLiteral("contextMenu.shared.copyCommitSha")),
                            [ref] { copyToClipboard(ref); });
}

MenuItem SharedActions::checkoutBranch(std::string branch, RepositorySession* session) {
    return MenuItem::button(LocalizedKey(QStringLiteral("contextMenu.shared.checkoutThisBranch")),
                            run(session, [branch](RepositoryActions& actions) {
                                return actions.checkoutBranch(branch, false, sharedSource);
                            }));
}

// Shares its title with checkoutBranch() but calls checkoutMatchingRemote(), which needs both the
// local name and the full remote one.
MenuItem SharedActions::checkoutRemoteBranch(std::string branch, std::string remoteBranch, RepositorySession* session) {
    return MenuItem::button(LocalizedKey(QStringLiteral("contextMenu.shared.checkoutThisBranch")),
                            run(session, [branch, remoteBranch](RepositoryActions& actions) {
                                return actions.checkoutMatchingRemote(branch, remoteBranch, sharedSource);
                            }));
}

// The first parameter is ignored: the facade is given only the branch to merge, and the title does
// not name the current one.
MenuItem SharedActions::mergeBranch(const std::string&, std::string targetBranch, RepositorySession* session) {
    return MenuItem::button(LocalizedKey(QStringLiteral("contextMenu.shared.mergeThisIntoCurrent")),
                            run(session, [targetBranch](RepositoryActions& actions) {
                                return actions.merge(targetBranch, sharedSource);
                            }));
}

MenuItem SharedActions::rebaseBranch(std::string sourceBranch, std::string ontoBranch, RepositorySession* session) {
    // The source is compared first, so it decides the title if both names equal the current
    // branch. With "main" checked out, rebasing "main" onto "topic" reads as current onto this,
    // and "topic" onto "main" as this onto current.
    const auto current = currentBranch(session);
    TextKey title;
    if (current && *current == sourceBranch) {
        title = LocalizedKey(QStringLiteral("contextMenu.shared.rebaseCurrentOntoThis"));
    } else if (current && *current == ontoBranch) {
        title = LocalizedKey(QStringLiteral("contextMenu.shared.rebaseThisOntoCurrent"));
    } else {
        // No branch checked out: what moves is HEAD, and the title says so.
        const std::string moved = sourceBranch.empty() ? std::string("HEAD") : menuBranchName(sourceBranch);
        // Both names are shortened for display only: "topic" onto "origin/main" is titled with
        // "topic" and "main", while the action below still gets "origin/main".
        title = LocalizedKey(QStringLiteral("gitAction.rebaseOnto"), moved, menuBranchName(ontoBranch));
    }
    return MenuItem::button(std::move(title), run(session, [sourceBranch, ontoBranch](RepositoryActions& actions) {
                                // No branch name (a detached HEAD): HEAD itself is rebased.
                                std::optional<std::string> branch;
                                if (!sourceBranch.empty()) branch = sourceBranch;
                                return actions.rebase(branch, ontoBranch, sharedSource);
                            }));
}

MenuItem SharedActions::pullBranch(RepositorySession* session, std::optional<std::string> branch, bool isEnabled) {
    const auto current = currentBranch(session);
    // No branch means the current one. With "main" checked out, passing "main" counts as current
    // too, and "topic" does not, so its title announces a checkout before the pull.
    const bool pullsCurrent = !branch || (current && *current == *branch);
    MenuItem item = MenuItem::button(pullsCurrent ? LocalizedKey(QStringLiteral("toolbar.pull.title"))
                                                  : LocalizedKey(QStringLiteral("contextMenu.shared.checkoutAndPull")),
                                     run(session, [branch](RepositoryActions& actions) {
                                         // Without a branch the overload that takes no name is
                                         // called, so the item is not tied to the branch that was
                                         // current when the menu was built.
                                         return branch ? actions.pull(*branch, sharedSource) : actions.pull(sharedSource);
                                     }));
    // The key pulls the current branch: another branch's item shows none.
    if (pullsCurrent) item.shortcut = KeyboardShortcut{Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier};
    // A running sync disables the item even if the caller allows it. The state is read once here,
    // so an open menu does not follow a sync that starts or ends. Without a session `isEnabled`
    // alone decides.
    item.enabled = isEnabled && !(session && session->context().isSyncing());
    return item;
}

MenuItem SharedActions::pushBranch(RepositorySession* session, std::optional<std::string> branch, bool isEnabled) {
    const auto current = currentBranch(session);
    // Decides only the shortcut; unlike pullBranch(), the title is the same for every branch.
    const bool pushesCurrent = !branch || (current && *current == *branch);
    MenuItem item = MenuItem::button(LocalizedKey(QStringLiteral("contextMenu.shared.push")),
                                     run(session, [branch](RepositoryActions& actions) {
                                         return branch ? actions.push(*branch, sharedSource) : actions.push(sharedSource);
                                     }));
    // The key pushes the current branch: another branch's item shows none.
    if (pushesCurrent) item.shortcut = KeyboardShortcut{Qt::Key_P, Qt::ControlModifier};
    // Same rule as for pull: the caller's permission counts only while no sync is running.
    item.enabled = isEnabled && !(session && session->context().isSyncing());
    return item;
}

std::string SharedActions::menuBranchName(const std::string& name) {
    // At most one split at "/", empty pieces dropped, the last piece kept.
    const auto slash = name.find('/');
    if (slash == std::string::npos) return name;
    std::string head = name.substr(0, slash);
    std::string tail = name.substr(slash + 1);
    // The tail wins if there is one: "/x" gives "x". "feature/" has an empty tail and gives
    // "feature", and a lone "/" has two empty pieces and comes back unchanged, so a non-empty name
    // never turns into an empty title.
    if (!tail.empty()) return tail;
    if (!head.empty()) return head;
    return name;
}

}  // namespace nemora
