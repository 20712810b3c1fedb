// The commit, branch, tag and stash menus as item lists over a scripted
// session: which items, in what order, titled how, enabled when, and what a
// chosen item stores or runs.
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Managers/RefManager.h"
#include "Core/Managers/RefOperationTracker.h"
#include "Core/Managers/RemoteOperationsManager.h"
#include "Features/Confirmations/PendingConfirmationStore.h"
#include "Features/ContextMenus/BranchContextMenuPolicy.h"
#include "Features/ContextMenus/CommitContextMenu.h"
#include "Features/ContextMenus/ContextMenu.h"
#include "Features/ContextMenus/MenuBuilder.h"
#include "Features/ContextMenus/OtherBranchContextMenu.h"
#include "Features/ContextMenus/SharedActions.h"
#include "Features/ContextMenus/StashContextMenu.h"
#include "Features/ContextMenus/TagContextMenu.h"
#include "Features/ContextMenus/MenuDescription.h"
#include "Support/ManualEvent.h"
#include "Support/ScriptedSession.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

#include <gtest/gtest.h>

#include <functional>

namespace context_menus_tests {

using namespace nemora;
using kelvane::GitRef;
using kelvane::RefType;
using nemora::testing::describe;
using nemora::testing::findItem;
using nemora::testing::ScriptedSession;
using Protocol = kelvane::GitRepositoryProtocol;
using Pending = PendingConfirmationAction;
using Lines = std::vector<std::string>;

namespace {

// The reset submenu as describe() prints it: children in braces, parted by commas. It starts with
// a space so that it can be appended straight to the parent's key, which differs between the
// current branch and others.
const std::string resetItems =
    " { contextMenu.shared.resetSoft, contextMenu.shared.resetMixed, contextMenu.shared.resetHard }";

// Puts the expected action into the same optional type the store returns, so an empty store
// compares as unequal.
std::optional<Pending> pended(Pending action) { return action; }

// Chooses the item with `key` and returns what it left in the store.
std::optional<Pending> choose(const std::vector<MenuItem>& items, const std::string& key,
                              PendingConfirmationStore& store) {
    // Cleared first, so an action left by the previous choice cannot be mistaken for this one's
    // result.
    store.setValue(std::nullopt);
    const MenuItem* item = findItem(items, key);
    if (!item) {
        // A function that returns a value cannot use ASSERT, so the failure is recorded by hand.
        // The empty result that follows could match a caller that expects nothing, but the test
        // has failed by then.
        ADD_FAILURE() << "no item " << key;
        return std::nullopt;
    }
    EXPECT_TRUE(item->trigger()) << key;
    return store.value();
}

}  // namespace

// The last two numbers given to tracks() are commits ahead and behind. Push is enabled when the
// first is above zero, pull when the second is: 1 and 0 give push only, 1 and 2 give both, 0 and 0
// show both but switched off.
TEST(CommitContextMenuTest, CurrentBranchHeadFollowsItsSyncStatus) {
    struct Case {
        const char* name;
        std::function<void(ScriptedSession&)> upstream;
        // Just the lines that vary with the sync state; the rest of the menu is the same in each
        // case and is appended in the loop. In the expected text, "[off]" marks a disabled item.
        Lines syncItems;
    };
    const std::vector<Case> cases = {
        {"ahead", [](ScriptedSession& s) { s.tracks("main", "origin", "main", 1, 0); },
         {"contextMenu.shared.push Ctrl+P", "toolbar.pull.title Ctrl+Shift+P [off]"}},
        {"behind", [](ScriptedSession& s) { s.tracks("main", "origin", "main", 0, 2); },
         {"contextMenu.shared.push Ctrl+P [off]", "toolbar.pull.title Ctrl+Shift+P"}},
        {"diverged", [](ScriptedSession& s) { s.tracks("main", "origin", "main", 1, 2); },
         {"contextMenu.shared.push Ctrl+P", "toolbar.pull.title Ctrl+Shift+P"}},
        {"synced", [](ScriptedSession& s) { s.tracks("main", "origin", "main", 0, 0); },
         {"contextMenu.shared.push Ctrl+P [off]", "toolbar.pull.title Ctrl+Shift+P [off]"}},
        // No upstream: a push creates one, and there is nothing to pull.
        {"no upstream", [](ScriptedSession&) {}, {"contextMenu.shared.push Ctrl+P"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSession s;
        s.ref("c1", "main", RefType::localBranch).ref("c1", "origin/main", RefType::remoteBranch).current("main", "c1");
        // Applied before open(), so the session starts with this upstream already scripted.
        c.upstream(s);
        RepositorySession& session = s.open();
        PendingConfirmationStore store;
        const auto items = CommitContextMenu{CommitContext{CommitContext::CurrentBranchHead{"main", "c1"}}, &session, store}
                               .items();
        // The varying lines come first, followed by eleven fixed ones, which makes thirteen lines
        // in all, or twelve without an upstream. Merge, rebase and cherry-pick are absent, as the
        // commit is the current branch's own head.
        Lines expected = c.syncItems;
        // The list needs one element type, and the reset line is already a std::string because of
        // the +, so the plain literals are wrapped to match.
        for (const std::string& line :
             {std::string("-"), std::string("contextMenu.shared.checkout { contextMenu.shared.thisCommit }"),
              std::string("-"), std::string("contextMenu.shared.createBranchHere"),
              "contextMenu.shared.resetCurrentBranchToCommit" + resetItems, std::string("contextMenu.shared.revertCommit"),
              std::string("-"), std::string("contextMenu.shared.copyBranchName"),
              std::string("contextMenu.shared.copyCommitSha"), std::string("-"),
              std::string("contextMenu.shared.createTagHere")}) {
            expected.push_back(line);
        }
        EXPECT_EQ(describe(items), expected);

        // Both start from the branch name and not from its commit c1, unlike the menu of a past
        // commit, which has only a hash to offer.
        EXPECT_EQ(choose(items, "contextMenu.shared.createBranchHere", store), pended(Pending::CreateBranch{"main"}));
        EXPECT_EQ(choose(items, "contextMenu.shared.createTagHere", store), pended(Pending::CreateTag{"main"}));
        // The two choices above only filled the store; the scripted repository has seen no call
        // since it was opened.
        EXPECT_TRUE(s.fake->calls().empty()) << "storing runs no git";
    }
}

// Resetting from this menu asks nothing, not even for a hard reset: the call reaches the
// repository as soon as the item is chosen, with the branch name as its target.
TEST(CommitContextMenuTest, CurrentBranchItemsRunOnTheBranchAndItsHead) {
    ScriptedSession s;
    s.ref("c1", "main", RefType::localBranch).current("main", "c1");
    RepositorySession& session = s.open();
    PendingConfirmationStore store;
    const auto items =
        CommitContextMenu{CommitContext{CommitContext::CurrentBranchHead{"main", "c1"}}, &session, store}.items();

    findItem(items, "contextMenu.shared.resetHard")->trigger();
    // The item starts its work and returns, so the call has to be waited for before its arguments
    // can be read.
    ASSERT_TRUE(s.fake->waitForCall(&Protocol::reset));
    EXPECT_EQ(s.fake->calls(&Protocol::reset).front().text(), "reset(main, hard)");

    // The two copies put different texts on the one shared clipboard, so the second check cannot
    // pass on what the first left behind.
    findItem(items, "contextMenu.shared.copyCommitSha")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("c1"));
    findItem(items, "contextMenu.shared.copyBranchName")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("main"));
}

namespace {

// One branch menu case: the branches around it, the ref pointed at, the items
// expected, and what choosing some of them stores.
struct BranchCase {
    const char* name;
    // Scripts refs, current branch and upstreams, and runs before the session is opened.
    std::function<void(ScriptedSession&)> scene;
    // The ref clicked on. Its own hash is also passed as the commit of the menu.
    GitRef ref;
    Lines lines;
    // Item keys with the action each should leave in the store. Only items that ask belong here,
    // as the loop checks at the end that no git call was made.
    std::vector<std::pair<std::string, Pending>> stores;
};


}  // namespace

TEST(OtherBranchContextMenuTest, ItemsFollowTheBranchAndWhatItStores) {
    // Stands at c3 while the local feature in the first case is at c2, so a stored c3 shows that
    // the remote branch's commit was used.
    const GitRef originFeature("origin/feature", "c3", RefType::remoteBranch);
    const std::vector<BranchCase> cases = {
        {"a remote branch whose local twin is checked out",
         [](ScriptedSession& s) {
             // The local twin is the current branch and one commit behind. Push and pull therefore
             // act on the current branch and carry its keys, and the checkout submenu offers a
             // reset to the remote where other cases offer a checkout.
             s.ref("c2", "feature", RefType::localBranch).ref("c3", "origin/feature", RefType::remoteBranch);
             s.current("feature", "c2").tracks("feature", "origin", "feature", 0, 1);
         },
         originFeature,
         {"contextMenu.shared.push Ctrl+P [off]", "toolbar.pull.title Ctrl+Shift+P", "-",
          "contextMenu.shared.mergeThisIntoCurrent", "contextMenu.shared.rebaseCurrentOntoThis", "-",
          "contextMenu.shared.checkout { contextMenu.otherBranch.resetCurrentToRemote, contextMenu.shared.thisCommit }",
          "-", "contextMenu.shared.createBranchHere", "contextMenu.shared.cherryPick",
          "contextMenu.shared.resetCurrentBranchToCommit" + resetItems, "contextMenu.shared.revertCommit", "-",
          "contextMenu.otherBranch.deleteRemote [destructive]", "-", "contextMenu.shared.copyBranchName",
          "contextMenu.shared.copyCommitSha", "-", "contextMenu.shared.createTagHere"},
         {{"contextMenu.otherBranch.resetCurrentToRemote", Pending::ResetToRemote{"c3", "feature"}},
          {"contextMenu.otherBranch.deleteRemote", Pending::DeleteRemoteBranch{"origin/feature", "c3"}},
          {"contextMenu.shared.createBranchHere", Pending::CreateBranch{"c3"}},
          {"contextMenu.shared.createTagHere", Pending::CreateTag{"c3"}}}},
        {"a remote branch without a local twin",
         [](ScriptedSession& s) {
             // With no local feature to match, there is nothing to push or pull, so the list
             // begins directly with merge. The deletion still carries both the full remote name
             // and its commit.
             s.ref("c1", "main", RefType::localBranch).ref("c4", "origin/topic", RefType::remoteBranch);
             s.current("main", "c1");
         },
         GitRef("origin/topic", "c4", RefType::remoteBranch),
         {"contextMenu.shared.mergeThisIntoCurrent", "contextMenu.shared.rebaseCurrentOntoThis", "-",
          "contextMenu.shared.checkout { contextMenu.shared.checkoutThisBranch, contextMenu.shared.thisCommit }", "-",
          "contextMenu.shared.createBranchHere", "contextMenu.shared.cherryPick",
          "contextMenu.shared.resetCurrentBranchToCommit" + resetItems, "contextMenu.shared.revertCommit", "-",
          "contextMenu.otherBranch.deleteRemote [destructive]", "-", "contextMenu.shared.copyBranchName",
          "contextMenu.shared.copyCommitSha", "-", "contextMenu.shared.createTagHere"},
         {{"contextMenu.otherBranch.deleteRemote", Pending::DeleteRemoteBranch{"origin/topic", "c4"}}}},
        {"a branch of a remote other than origin",
         [](ScriptedSession& s) {
             // The remote's name is part of the branch name, and the stored deletion has to keep
             // "upstream" rather than fall back to origin.
             s.ref("c1", "main", RefType::localBranch).ref("c5", "upstream/feature", RefType::remoteBranch);
             s.current("main", "c1");
         },
         GitRef("upstream/feature", "c5", RefType::remoteBranch),
         {"contextMenu.shared.mergeThisIntoCurrent", "contextMenu.shared.rebaseCurrentOntoThis", "-",
          // Offered as for origin's: it checks out "feature" from upstream's branch.
          "contextMenu.shared.checkout { contextMenu.shared.checkoutThisBranch, contextMenu.shared.thisCommit }", "-",
          "contextMenu.shared.createBranchHere",
          "contextMenu.shared.cherryPick", "contextMenu.shared.resetCurrentBranchToCommit" + resetItems,
          "contextMenu.shared.revertCommit", "-", "contextMenu.otherBranch.deleteRemote [destructive]", "-",
          "contextMenu.shared.copyBranchName", "contextMenu.shared.copyCommitSha", "-",
          "contextMenu.shared.createTagHere"},
         {{"contextMenu.otherBranch.deleteRemote", Pending::DeleteRemoteBranch{"upstream/feature", "c5"}}}},
        {"a local branch without an upstream",
         [](ScriptedSession& s) {
             // With no upstream there is a push but no pull and no remote deletion. A new branch
             // starts from the name "topic", whereas a tag is put on the commit c4; for a remote
             // branch both use the commit.
             s.ref("c1", "main", RefType::localBranch).ref("c4", "topic", RefType::localBranch);
             s.current("main", "c1");
         },
         GitRef("topic", "c4", RefType::localBranch),
         // Ctrl+P pushes the current branch, not this one: no key shown.
         {"contextMenu.shared.push", "-", "contextMenu.shared.mergeThisIntoCurrent",
          "contextMenu.shared.rebaseCurrentOntoThis", "-",
          "contextMenu.shared.checkout { contextMenu.shared.checkoutThisBranch, contextMenu.shared.thisCommit }", "-",
          "contextMenu.shared.createBranchHere", "contextMenu.shared.cherryPick",
          "contextMenu.shared.resetCurrentBranchToCommit" + resetItems, "contextMenu.shared.revertCommit", "-",
          "contextMenu.otherBranch.deleteLocal", "-", "contextMenu.shared.copyBranchName",
          "contextMenu.shared.copyCommitSha", "-", "contextMenu.shared.createTagHere"},
         {{"contextMenu.otherBranch.deleteLocal", Pending::DeleteBranch{"topic"}},
          {"contextMenu.shared.createBranchHere", Pending::CreateBranch{"topic"}},
          {"contextMenu.shared.createTagHere", Pending::CreateTag{"c4"}}}},
        {"a local branch tracking a remote branch of another name",
         [](ScriptedSession& s) {
             // The branch and its upstream share commit c2, so nothing is left to push or pull and
             // both items are shown switched off. Pulling a branch that is not current needs a
             // checkout, which its title says.
             s.ref("c1", "main", RefType::localBranch).ref("c2", "feature", RefType::localBranch);
             // The second ref is a decoy with the local branch's name at c3. Had the deletion been
             // derived from the name, the stored action would read origin/feature with c3 instead
             // of origin/feat-x with c2.
             s.ref("c2", "origin/feat-x", RefType::remoteBranch).ref("c3", "origin/feature", RefType::remoteBranch);
             s.current("main", "c1").tracks("feature", "origin", "feat-x", 0, 0);
         },
         GitRef("feature", "c2", RefType::localBranch),
         {"contextMenu.shared.push [off]", "contextMenu.shared.checkoutAndPull [off]", "-",
          "contextMenu.shared.mergeThisIntoCurrent", "contextMenu.shared.rebaseCurrentOntoThis", "-",
          "contextMenu.shared.checkout { contextMenu.shared.checkoutThisBranch, contextMenu.shared.thisCommit }", "-",
          "contextMenu.shared.createBranchHere", "contextMenu.shared.cherryPick",
          "contextMenu.shared.resetCurrentBranchToCommit" + resetItems, "contextMenu.shared.revertCommit", "-",
          "contextMenu.otherBranch.deleteLocal", "contextMenu.otherBranch.deleteRemote [destructive]", "-",
          "contextMenu.shared.copyBranchName", "contextMenu.shared.copyCommitSha", "-",
          "contextMenu.shared.createTagHere"},
         // Its upstream, not someone else's origin/feature, held to the upstream's commit.
         {{"contextMenu.otherBranch.deleteRemote", Pending::DeleteRemoteBranch{"origin/feat-x", "c2"}}}},
        {"a local branch on a detached HEAD",
         [](ScriptedSession& s) {
             // No branch is current here; HEAD sits on c9 while main is at c1. The rebase title
             // then names HEAD itself, and the reset title no longer speaks of a current branch.
             s.ref("c1", "main", RefType::localBranch).ref("c1", "origin/main", RefType::remoteBranch);
             s.current(std::nullopt, "c9").tracks("main", "origin", "main", 0, 0);
         },
         GitRef("main", "c1", RefType::localBranch),
         {"contextMenu.shared.push [off]", "contextMenu.shared.checkoutAndPull [off]", "-",
          "contextMenu.shared.mergeThisIntoCurrent", "gitAction.rebaseOnto(HEAD, main)", "-",
          "contextMenu.shared.checkout { contextMenu.shared.checkoutThisBranch, contextMenu.shared.thisCommit }", "-",
          "contextMenu.shared.createBranchHere", "contextMenu.shared.cherryPick",
          "contextMenu.shared.resetBranchToCommit" + resetItems, "contextMenu.shared.revertCommit", "-",
          "contextMenu.otherBranch.deleteLocal", "contextMenu.otherBranch.deleteRemote [destructive]", "-",
          "contextMenu.shared.copyBranchName", "contextMenu.shared.copyCommitSha", "-",
          "contextMenu.shared.createTagHere"},
         {{"contextMenu.otherBranch.deleteRemote", Pending::DeleteRemoteBranch{"origin/main", "c1"}}}},
    };
    for (const BranchCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSession s;
        // The scene fills the script first, then the session is opened on it.
        c.scene(s);
        RepositorySession& session = s.open();
        PendingConfirmationStore store;
        // Goes in through the commit menu with a branch head as its context, so the hand-over to
        // the branch menu is covered along with the branch menu's own items.
        const auto items =
            CommitContextMenu{CommitContext{CommitContext::OtherBranchHead{c.ref, c.ref.hash}}, &session, store}.items();
        EXPECT_EQ(describe(items), c.lines);
        for (const auto& [key, action] : c.stores) {
            // Names the item in a failure, since several choices share this one check.
            SCOPED_TRACE(key);
            EXPECT_EQ(choose(items, key, store), pended(action));
        }
        // Checked after the whole list of choices, so a git call made by any of them would show.
        EXPECT_TRUE(s.fake->calls().empty()) << "storing runs no git";
    }
}

// Checking out origin/feature moves the local feature onto it. That is harmless only if every
// commit of the twin is already in the remote branch, so each case settles whether this is known.
TEST(OtherBranchContextMenuTest, CheckingOutARemoteBranchAsksWhenItsTwinMayLoseCommits) {
    struct Case {
        const char* name;
        std::function<void(ScriptedSession&)> twin;
        // True when the twin is ahead by at least one commit or its counts say nothing about
        // origin/feature. Behind by one is no reason to ask, but ahead by one and behind by one
        // is.
        bool asks;
    };
    // The last case has counts of 0 and 0, yet they were taken against origin/main, so they do not
    // show that feature is contained in origin/feature. The twin without an upstream has no counts
    // to go by, and asks for the same reason.
    const std::vector<Case> cases = {
        {"no twin", [](ScriptedSession&) {}, false},
        {"twin behind", [](ScriptedSession& s) { s.ref("c2", "feature", RefType::localBranch).tracks("feature", "origin", "feature", 0, 1); }, false},
        {"twin in step", [](ScriptedSession& s) { s.ref("c3", "feature", RefType::localBranch).tracks("feature", "origin", "feature", 0, 0); }, false},
        {"twin ahead", [](ScriptedSession& s) { s.ref("c2", "feature", RefType::localBranch).tracks("feature", "origin", "feature", 2, 0); }, true},
        {"twin diverged", [](ScriptedSession& s) { s.ref("c2", "feature", RefType::localBranch).tracks("feature", "origin", "feature", 1, 1); }, true},
        {"twin tracking nothing", [](ScriptedSession& s) { s.ref("c2", "feature", RefType::localBranch); }, true},
        {"twin tracking another branch", [](ScriptedSession& s) { s.ref("c2", "feature", RefType::localBranch).tracks("feature", "origin", "main", 0, 0); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSession s;
        s.ref("c1", "main", RefType::localBranch).ref("c3", "origin/feature", RefType::remoteBranch).current("main", "c1");
        // Added on top of the shared scene of main at c1 and origin/feature at c3, so only the
        // twin differs between cases.
        c.twin(s);
        // Where git says the twin is contained in the remote branch, as the counts do.
        if (!c.asks) s.fake->on(&Protocol::mergeBase).answers([](const std::string& local, const std::string&) {
            // Answers with the first of the two commits. When the merge base of two commits is the
            // first one itself, the second contains it, and the twin has nothing of its own to
            // lose.
            return std::optional<std::string>(local);
        });
        RepositorySession& session = s.open();
        PendingConfirmationStore store;
        const auto items =
            OtherBranchContextMenu{GitRef("origin/feature", "c3", RefType::remoteBranch), "c3", &session, store}.items();
        // Empty when the item ran at once, so this one value tells the two paths apart.
        const auto stored = choose(items, "contextMenu.shared.checkoutThisBranch", store);
        if (c.asks) {
            // With the twin's commit as the list showed it.
            EXPECT_EQ(stored, pended(Pending::CheckoutAndResetToRemote{"feature", "origin/feature", "c2"}));
            EXPECT_TRUE(s.fake->calls().empty()) << "nothing reset before the answer";
        } else {
            // No question was stored, and the checkout starts directly as a workflow on the
            // repository. It begins after the item returns, hence the wait.
            EXPECT_EQ(stored, std::nullopt);
            EXPECT_TRUE(s.fake->waitForCall(&Protocol::executeWorkflow));
        }
    }
}

// The policy is filled in by hand here, with no session, menu or repository, so its rules are
// tested on plain values.
TEST(BranchContextMenuPolicyTest, DerivedNamesAndRules) {
    BranchContextMenuPolicy remote;
    remote.ref = GitRef("origin/feature/x", "c", RefType::remoteBranch);
    // A remote ref is split at its first slash only: "origin/feature/x" gives the remote "origin"
    // and the local name "feature/x", whose own slash stays.
    EXPECT_EQ(remote.localBranchName(), "feature/x");
    EXPECT_EQ(remote.remoteBranchName(), "origin/feature/x");
    EXPECT_EQ(remote.remoteName(), "origin");
    // Ahead is the state in which a local branch could be pushed, so the refusal below comes from
    // the kind of ref and not from its counts.
    remote.syncStatus = BranchSyncStatus::ahead;
    EXPECT_FALSE(remote.canPush()) << "a remote ref is never pushed";

    BranchContextMenuPolicy local;
    local.ref = GitRef("feature", "c", RefType::localBranch);
    EXPECT_EQ(local.localBranchName(), "feature");
    EXPECT_EQ(local.remoteBranchName(), std::nullopt) << "no upstream, nothing on the remote to name";
    // Having a remote is not enough to offer the deletion; until the branch has an upstream, there
    // is no name to delete.
    local.hasRemote = true;
    EXPECT_FALSE(local.showsDeleteRemote());
    // The remote name is put together from the two parts of the upstream, "origin" and "feat-x",
    // and not from the local name "feature".
    local.upstream = kelvane::Upstream{"origin", "feat-x"};
    EXPECT_EQ(local.remoteBranchName(), "origin/feat-x");
    EXPECT_TRUE(local.showsDeleteRemote());
}

// The title depends on which side of the rebase is the current branch: the source, the target or
// neither. Only when neither is current are both names written out.
TEST(SharedActionsTest, TitlesFollowTheCurrentBranch) {
    struct Case {
        // Empty stands for a detached HEAD.
        std::optional<std::string> current;
        std::string source;
        std::string onto;
        std::string rebase;
    };
    // In the last two rows the source's title starts after its first slash, so "origin/feature/x"
    // reads "feature/x" and the local "feature/x" reads "x". The target is shown as given.
    const std::vector<Case> cases = {
        {"main", "main", "feature", "contextMenu.shared.rebaseCurrentOntoThis"},
        {"main", "feature", "main", "contextMenu.shared.rebaseThisOntoCurrent"},
        {std::nullopt, "feature/x", "main", "gitAction.rebaseOnto(x, main)"},
        {"main", "origin/feature/x", "topic", "gitAction.rebaseOnto(feature/x, topic)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rebase);
        ScriptedSession s;
        s.ref("c1", "main", RefType::localBranch).current(c.current, "c1");
        RepositorySession& session = s.open();
        EXPECT_EQ(describe(SharedActions::rebaseBranch(c.source, c.onto, &session)), c.rebase);
        // Pulling the current branch by name is the plain pull.
        EXPECT_EQ(SharedActions::pullBranch(&session, "main", true).title.key.toStdString(),
                  c.current == "main" ? "toolbar.pull.title" : "contextMenu.shared.checkoutAndPull");
        // The same split as for pull: the title speaks of the current branch only when the name
        // given is the one checked out.
        EXPECT_EQ(SharedActions::resetBranchToCommit("c1", "main", &session).title.key.toStdString(),
                  c.current == "main" ? "contextMenu.shared.resetCurrentBranchToCommit"
                                      : "contextMenu.shared.resetBranchToCommit");
    }
    // Without a session no branch is known to be current, so a named branch gets the title that
    // mentions a checkout. With no name at all the plain pull is meant.
    EXPECT_EQ(SharedActions::pullBranch(nullptr, "main", true).title.key.toStdString(),
              "contextMenu.shared.checkoutAndPull");
    EXPECT_EQ(SharedActions::pullBranch(nullptr, std::nullopt, true).title.key.toStdString(), "toolbar.pull.title");
}

// The pull is held open on purpose, so that the items can be built in the middle of it and again
// once it has ended.
TEST(SharedActionsTest, PushAndPullAreOffWhileAPullRuns) {
    ScriptedSession s;
    s.ref("c1", "main", RefType::localBranch).current("main", "c1");
    RepositorySession& session = s.open();
    // Declared before the task that waits on it, and captured by reference, so it has to stay
    // alive until that task is done.
    nemora::testing::ManualEvent release;
    auto running = session.context().refOperations().perform(RefOperation::Kind::pull(), std::nullopt,
                                                             [&release]() -> QCoro::Task<void> { co_await release.wait(); });
    // The operation may need a turn of the event loop before it counts as running; items built
    // earlier could still be enabled.
    ASSERT_TRUE(nemora::testing::processEventsUntil([&] { return session.context().isSyncing(); }));
    // Both get the same arguments as they would when idle, so it is the running pull that switches
    // them off.
    EXPECT_FALSE(SharedActions::pushBranch(&session, "main", true).enabled);
    EXPECT_FALSE(SharedActions::pullBranch(&session, "main", true).enabled);
    // Has to come before the wait on the next line, or the pull would never end.
    release.set();
    EXPECT_TRUE(nemora::testing::waitForTask(std::move(running)));
    // The state is read when an item is built, so a fresh one is made here; nothing in this test
    // looks at whether the earlier ones change.
    EXPECT_TRUE(SharedActions::pushBranch(&session, "main", true).enabled);
}

// A null session is a legal argument: the list is built from the ref alone.
TEST(SharedActionsTest, MenusWithoutASessionKeepTheirItems) {
    PendingConfirmationStore store;
    const auto items = OtherBranchContextMenu{GitRef("origin/topic", "c4", RefType::remoteBranch), "c4", nullptr, store}
                           .items();
    EXPECT_NE(findItem(items, "contextMenu.otherBranch.deleteRemote"), nullptr);
    // An empty source name is shown as HEAD, just like a detached one.
    EXPECT_EQ(describe(SharedActions::rebaseBranch("", "main", nullptr)), "gitAction.rebaseOnto(HEAD, main)");
}

// Each item keeps a null session and is chosen all the same. Choosing has to report success and
// return, without touching the session.
TEST(SharedActionsTest, GitItemsWithoutASessionDoNothing) {
    for (const MenuItem& item :
         {SharedActions::checkoutCommit("c1", nullptr), SharedActions::cherryPickCommit("c1", nullptr),
          SharedActions::mergeBranch("", "main", nullptr), SharedActions::pushBranch(nullptr, "main", true)}) {
        EXPECT_TRUE(item.trigger());
    }
}

// The commit c9 carries no branch, so there is no push or pull, no merge or rebase and no branch
// name to copy.
TEST(PastCommitContextMenuTest, ItemsAndWhatTheyStoreOrRun) {
    ScriptedSession s;
    s.ref("c1", "main", RefType::localBranch).current("main", "c1");
    RepositorySession& session = s.open();
    PendingConfirmationStore store;
    const auto items = CommitContextMenu{CommitContext{CommitContext::PastCommit{"c9"}}, &session, store}.items();
    EXPECT_EQ(describe(items),
              (Lines{"contextMenu.shared.checkoutThisCommit", "-", "contextMenu.shared.createBranchHere",
                     // It moves the current branch, and says so.
                     "contextMenu.shared.cherryPick", "contextMenu.shared.resetCurrentBranchToCommit" + resetItems,
                     "contextMenu.shared.revertCommit", "-", "contextMenu.shared.copyCommitSha", "-",
                     "contextMenu.shared.createTagHere"}));
    // With no branch name to go by, both actions store the hash.
    EXPECT_EQ(choose(items, "contextMenu.shared.createBranchHere", store), pended(Pending::CreateBranch{"c9"}));
    EXPECT_EQ(choose(items, "contextMenu.shared.createTagHere", store), pended(Pending::CreateTag{"c9"}));
    // Cherry-picking asks nothing and changes the store in no way; it shows as a call on the
    // repository, with the commit as its first argument.
    findItem(items, "contextMenu.shared.cherryPick")->trigger();
    ASSERT_TRUE(s.fake->waitForCall(&Protocol::cherryPick));
    EXPECT_EQ(s.fake->calls(&Protocol::cherryPick).front().arguments.front(), "c9");
}

// Apply and pop act as soon as they are chosen, while drop, which throws the stash away, goes
// through the store first.
TEST(StashContextMenuTest, DropIsAskedApplyAndPopRunAtOnce) {
    ScriptedSession s;
    s.ref("c1", "main", RefType::localBranch).current("main", "c1");
    RepositorySession& session = s.open();
    PendingConfirmationStore store;
    const auto items = CommitContextMenu{CommitContext{CommitContext::Stash{"s2"}}, &session, store}.items();
    EXPECT_EQ(describe(items), (Lines{"contextMenu.stash.apply", "contextMenu.stash.pop",
                                      "confirmDialog.dropStash.confirm [destructive]"}));
    EXPECT_EQ(choose(items, "confirmDialog.dropStash.confirm", store), pended(Pending::DropStash{"s2"}));
    // Storing the question must not already have dropped the stash.
    EXPECT_EQ(s.fake->callCount(&Protocol::stashDrop), 0u);

    findItem(items, "contextMenu.stash.apply")->trigger();
    EXPECT_TRUE(s.fake->waitForCall(&Protocol::stashApply));
    // The stash is addressed by the same id that the menu was opened with.
    EXPECT_EQ(s.fake->calls(&Protocol::stashApply).front().arguments.front(), "s2");

    // Without a session: apply does nothing, drop still asks.
    int drops = 0;
    // Built directly with a callback where the commit menu uses the store. The positions follow
    // the order checked above: 0 is apply, 1 is pop and 2 is drop.
    const auto orphan = StashContextMenu{nullptr, "s0", [&drops] { ++drops; }}.items();
    EXPECT_TRUE(orphan[0].trigger());
    EXPECT_TRUE(orphan[2].trigger());
    EXPECT_EQ(drops, 1);
}

// The two rounds differ only in whether the tag's name is known on origin. Pushing is offered when
// it is not, deleting there when it is, and never both.
TEST(TagContextMenuTest, OriginDecidesBetweenPushingAndDeletingThere) {
    for (const bool onOrigin : {false, true}) {
        SCOPED_TRACE(onOrigin ? "on origin" : "not on origin");
        ScriptedSession s;
        s.ref("c1", "main", RefType::localBranch).ref("c1", "v1", RefType::tag).current("main", "c1");
        RepositorySession& session = s.open();
        // Has to follow open(), as the list of remote tag names belongs to the opened session, and
        // come before the items are built.
        if (onOrigin) session.context().refManager().insertRemoteTagName("v1");
        PendingConfirmationStore store;
        const GitRef tag("v1", "c1", RefType::tag);
        const auto items = TagContextMenu{tag, "main", &session, store}.items();

        // Put together in menu order. Off origin that makes 2 + 8 + 3 = 13 lines; on origin the
        // push and its separator fall away and one deletion is added, which makes 12.
        Lines expected;
        if (!onOrigin) expected = {"contextMenu.tag.pushToOrigin(v1)", "-"};
        for (const char* line :
             {"contextMenu.shared.mergeThisIntoCurrent", "contextMenu.shared.rebaseCurrentOntoThis", "-",
              "contextMenu.shared.checkoutThisCommit", "-", "contextMenu.shared.createBranchHere", "-",
              "contextMenu.tag.deleteLocally(v1)"}) {
            expected.emplace_back(line);
        }
        // Follows the local deletion with no separator between them, and only this one is marked
        // destructive.
        if (onOrigin) expected.emplace_back("contextMenu.tag.deleteFromOrigin(v1) [destructive]");
        for (const char* line : {"-", "contextMenu.tag.copyName", "contextMenu.shared.copyCommitSha"}) {
            expected.emplace_back(line);
        }
        EXPECT_EQ(describe(items), expected);

        // A branch starts at the tag's commit, not at its name.
        EXPECT_EQ(choose(items, "contextMenu.shared.createBranchHere", store), pended(Pending::CreateBranch{"c1"}));
        // The tag is stored by name, because a deletion removes the ref and not the commit it
        // points to.
        EXPECT_EQ(choose(items, "contextMenu.tag.deleteLocally", store), pended(Pending::DeleteTag{"v1"}));
        if (onOrigin) {
            EXPECT_EQ(choose(items, "contextMenu.tag.deleteFromOrigin", store), pended(Pending::DeleteRemoteTag{"v1"}));
        }
        // Checked before the copy items below and after up to three stored actions, so none of
        // those has reached the repository.
        EXPECT_TRUE(s.fake->calls().empty()) << "deletions only wait for the answer";

        // The name and the commit go to the same clipboard one after the other; as "v1" and "c1"
        // differ, each check sees its own copy.
        findItem(items, "contextMenu.tag.copyName")->trigger();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("v1"));
        findItem(items, "contextMenu.shared.copyCommitSha")->trigger();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("c1"));
    }
}

// Covers the step from item descriptions to a real QMenu: texts, separators, submenus, enabled
// state, role and the link back to each item's action.
TEST(MenuBuilderTest, BuildsTheItemsWithoutBindingTheirKeys) {
    // Shared by the push and the disabled item, so a choice that reached the wrong one or ran
    // twice would also be counted.
    int chosen = 0;
    MenuItem push = MenuItem::button(LocalizedKey(QStringLiteral("contextMenu.shared.push")), [&chosen] { ++chosen; });
    // Only there to be displayed: the checks below want it in the text of the action and not as
    // the action's own shortcut.
    push.shortcut = KeyboardShortcut{Qt::Key_P, Qt::ControlModifier};
    MenuItem off = MenuItem::button(LocalizedKey(QStringLiteral("contextMenu.shared.cherryPick")), [&chosen] { ++chosen; });
    off.enabled = false;
    const std::vector<MenuItem> items = {
        push,
        MenuItem::separator(),
        MenuItem::submenu(LocalizedKey(QStringLiteral("contextMenu.shared.checkout")),
                          {MenuItem::button(LocalizedKey(QStringLiteral("contextMenu.shared.thisCommit")), [] {})}),
        off,
        MenuItem::button(LocalizedKey(QStringLiteral("contextMenu.otherBranch.deleteRemote")), [] {},
                         MenuItem::Role::destructive),
    };
    // The menu is handed over as a bare pointer, so the test takes ownership; its actions and the
    // submenu are only used while it lives.
    std::unique_ptr<QMenu> menu(MenuBuilder::build(items));
    const auto actions = menu->actions();
    // One action for each of the five items. The submenu counts once, as its single child sits in
    // a menu of its own.
    ASSERT_EQ(actions.size(), 5);
    // Qt shows what follows the tab in the shortcut column without binding any key to it.
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Push\tCtrl+P"));
    EXPECT_TRUE(actions[1]->isSeparator());
    ASSERT_NE(actions[2]->menu(), nullptr);
    EXPECT_EQ(actions[2]->menu()->actions().size(), 1);
    EXPECT_FALSE(actions[3]->isEnabled());
    // The role travels as a dynamic property on the action. On an ordinary item it reads as false,
    // even if it was never set.
    EXPECT_TRUE(actions[4]->property(ContextMenu::destructiveProperty).toBool());
    EXPECT_FALSE(actions[0]->property(ContextMenu::destructiveProperty).toBool());
    for (QAction* action : actions) {
        EXPECT_TRUE(action->shortcut().isEmpty()) << "the window binds its keys once, elsewhere";
    }
    // Triggering the action has to run the item's own callback, and exactly once.
    actions[0]->trigger();
    EXPECT_EQ(chosen, 1);
}

}  // namespace context_menus_tests
