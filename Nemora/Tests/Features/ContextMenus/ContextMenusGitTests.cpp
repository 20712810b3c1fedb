// Menus and their confirmations over real git, with a local bare repository
// as origin behind a GitHub URL: what is asked before, and exactly which ref
// the answer acts on.
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Git/RepositoryUIState.h"
#include "Core/Managers/BranchError.h"
#include "Core/Managers/RefManager.h"
#include "Core/Services/Settings/AppSettings.h"
#include "Core/Services/UserDefaults.h"
#include "DesignSystem/ConfirmationDialog.h"
#include "Features/Confirmations/ConfirmationDialogsController.h"
#include "Features/Confirmations/PendingConfirmationStore.h"
#include "Features/ContextMenus/MenuDescription.h"
#include "Features/ContextMenus/OtherBranchContextMenu.h"
#include "Features/ContextMenus/TagContextMenu.h"
#include <kelvane/GitCommand/GitError.h>
#include <kelvane/GitRepository/GitRepository.h>
#include <kelvane/ObjectCache/ObjectCache.h>
#include "Support/GitFixture.h"
#include "Support/SessionReporters.h"
#include "Support/SessionShell.h"
#include "Support/NamedChild.h"
#include "Support/TaskWait.h"
#include "Support/WindowClick.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace context_menus_git_tests {

using namespace nemora;
using kelvane::GitRef;
using kelvane::RefType;
using kelvane::testing::GitFixture;
using nemora::testing::findItem;
using nemora::testing::processEventsUntil;
using Pending = PendingConfirmationAction;

namespace {

// The address the fixture gives origin in every Scene, while pushes and fetches land in the bare
// repository whose path is kept in bare.
constexpr auto gitHubURL = "https://github.com/owner/repo";

// Git ends its output with a newline, which has to go before a hash or branch name can equal a
// plain string: "main\r\n" becomes "main". Only line ends at the back are cut, and empty text
// stays empty.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// A repository on main with its bare origin, opened as the window would,
// with a host view showing the confirmations.
struct Scene : nemora::testing::SessionReporters {
    // The commit has to come before the push, because a repository without commits has no main to
    // push. Afterwards main and origin/main stand on the same commit, which is the starting point
    // the tests build on.
    Scene() {
        fixture.commitFile("a.txt", "one\n", "first");
        bare = fixture.pushToBareOrigin(gitHubURL);
        settings.setAutoFetchInterval(0);
    }
    // The controller was given the session by reference, so the host it was built on goes first
    // and the shell that holds the session second. The events are drained last, while the store,
    // the settings and the fixture still exist, since members are destroyed only after this body.
    ~Scene() {
        controller = nullptr;
        host.reset();
        shell.reset();
        nemora::testing::drainEvents();
    }

    // Called after the test has laid out its branches and before it asks for any dialog, as host
    // is null until then. The returned reference is to the shell's current session and must not be
    // used once the shell is reset.
    RepositorySession& open() {
        auto repo = std::make_shared<kelvane::GitRepository>(fixture.repo(), std::make_shared<kelvane::ObjectCache>());
        auto context = std::make_unique<RepositoryContext>(repo, fixture.repo(), auth, crashes, clock);
        // Opening is a task, so it is waited for here; the next line dereferences the current
        // session and needs it to be in place.
        nemora::testing::waitForTask(shell->open(std::move(context)));
        RepositorySession& session = *shell->current();
        host = std::make_unique<QWidget>();
        host->show();
        // The callback holds this and adds to finished, which is how confirm() learns that an
        // answered action is over, whether git succeeded or refused.
        controller = new ConfirmationDialogsController(store, session, host.get(), [this] { ++finished; });
        return session;
    }

    // The question of the pending action, on screen over the host.
    ConfirmationDialog* pendingDialog() const {
        return nemora::testing::shownChild<ConfirmationDialog>(*host, QStringLiteral("pendingConfirmation"));
    }

    // Confirms the question on view and waits until git is done.
    void confirm() {
        // Good for one question per Scene: it waits for finished to be exactly 1, so a second call
        // would start with the count already there. A failed ASSERT leaves only this function, and
        // the calling test goes on to its own checks.
        ConfirmationDialog* dialog = pendingDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(nemora::testing::clickThroughWindow(dialog->confirmButton()));
        ASSERT_TRUE(processEventsUntil([&] { return finished == 1; }, std::chrono::seconds(30)));
    }

    // Takes anything git can resolve, such as "main", "origin/main" or "main^2", and reads it from
    // the working repository, not from the bare one.
    std::string rev(const std::string& what) const { return trimmed(fixture.gitOK({"rev-parse", what})); }
    // Asks the bare repository itself, not the tracking refs, so it shows what a push really
    // changed. With --verify and -q a missing ref fails silently instead of echoing its name, and
    // that failure becomes the empty string the tests read as "gone".
    std::string inOrigin(const std::string& ref) const {
        const auto result = fixture.gitIn(bare, {"rev-parse", "--verify", "-q", ref});
        return result.exitCode == 0 ? trimmed(result.out) : "";
    }
    // Gives the short branch name, or the word HEAD when no branch is checked out.
    std::string currentBranch() const { return trimmed(fixture.gitOK({"rev-parse", "--abbrev-ref", "HEAD"})); }

    GitFixture fixture;
    std::filesystem::path bare;
    // The order of these members matters: defaults needs the scratch directory, settings needs
    // defaults and the shell needs settings. They are built from top to bottom and destroyed the
    // other way round.
    QTemporaryDir scratch;
    UserDefaults defaults{scratch.filePath(QStringLiteral("defaults.json"))};
    AppSettings settings{defaults};
    std::unique_ptr<nemora::testing::SessionShell> shell =
        std::make_unique<nemora::testing::SessionShell>(settings, alerts, analytics, crashes, clock);
    PendingConfirmationStore store;
    std::unique_ptr<QWidget> host;
    ConfirmationDialogsController* controller = nullptr;
    int finished = 0;
};

}  // namespace

// The twin is ahead by one: origin/feature holds "pushed", the local feature has "not pushed" on
// top. Checking out origin's version means moving feature back by that commit, so the menu has to
// ask first.
TEST(ContextMenusGitTest, CheckingOutOriginsBranchOverAnAheadTwinAsksAndResetsOnlyOnYes) {
    Scene s;
    s.fixture.gitOK({"checkout", "-q", "-b", "feature"});
    s.fixture.commitFile("f.txt", "pushed\n", "pushed");
    s.fixture.gitOK({"push", "-q", "-u", "origin", "feature"});
    const std::string unpushed = s.fixture.commitFile("f.txt", "only here\n", "not pushed");
    // Leaves feature, so that it is a branch to check out and not the current one.
    s.fixture.gitOK({"checkout", "-q", "main"});
    const std::string originFeature = s.rev("origin/feature");
    RepositorySession& session = s.open();

    const auto items =
        OtherBranchContextMenu{GitRef("origin/feature", originFeature, RefType::remoteBranch), originFeature, &session,
                               s.store}
            .items();
    const MenuItem* checkout = findItem(items, "contextMenu.shared.checkoutThisBranch");
    ASSERT_NE(checkout, nullptr);
    checkout->trigger();
    // The third value is the local tip the user would lose, not the remote commit the branch would
    // move to.
    EXPECT_EQ(s.store.value(), std::optional<Pending>(Pending::CheckoutAndResetToRemote{"feature", "origin/feature", unpushed}));
    ASSERT_NE(s.pendingDialog(), nullptr);
    EXPECT_EQ(s.pendingDialog()->text(),
              Localized(QStringLiteral("confirmDialog.checkoutAndReset.title"), "feature", "origin/feature"));
    // Lets any work that was queued too early run now; without this the next two checks could pass
    // merely because nothing had had its turn yet.
    nemora::testing::drainEvents();
    EXPECT_EQ(s.rev("feature"), unpushed) << "nothing reset before the answer";
    EXPECT_EQ(s.currentBranch(), "main");

    s.confirm();
    // The yes does both halves: feature becomes the current branch, and its tip moves from the
    // unpushed commit back to origin's.
    EXPECT_EQ(s.currentBranch(), "feature");
    EXPECT_EQ(s.rev("feature"), originFeature);
    EXPECT_EQ(s.alerts.shownCount(), 0);
}

// Two branches on origin could be meant: feature, which merely shares the local name, and feat-x,
// which the local feature tracks. Deleting by the local name would hit the wrong one.
TEST(ContextMenusGitTest, DeletingOnTheRemoteRemovesTheBranchsOwnUpstream) {
    Scene s;
    // Someone's feature on origin, and our feature that tracks feat-x.
    s.fixture.gitOK({"push", "-q", "origin", "main:feature"});
    s.fixture.gitOK({"checkout", "-q", "-b", "feature"});
    s.fixture.commitFile("f.txt", "ours\n", "ours");
    // The -u records origin/feat-x as the upstream of feature, and this is the link the menu has
    // to follow.
    s.fixture.gitOK({"push", "-q", "-u", "origin", "feature:feat-x"});
    s.fixture.gitOK({"fetch", "-q", "origin"});
    s.fixture.gitOK({"checkout", "-q", "main"});
    // Read from the bare repository before anything is deleted. It must not be empty, because
    // inOrigin() also answers "" for a missing branch and the comparison at the end would then
    // prove nothing.
    const std::string theirs = s.inOrigin("refs/heads/feature");
    ASSERT_FALSE(theirs.empty());
    RepositorySession& session = s.open();

    const auto items =
        OtherBranchContextMenu{GitRef("feature", s.rev("feature"), RefType::localBranch), s.rev("feature"), &session,
                               s.store}
            .items();
    findItem(items, "contextMenu.otherBranch.deleteRemote")->trigger();
    // The question carries the upstream's name together with the commit it stood on, here the tip
    // of feat-x.
    EXPECT_EQ(s.store.value(),
              std::optional<Pending>(Pending::DeleteRemoteBranch{"origin/feat-x", s.inOrigin("refs/heads/feat-x")}));
    s.confirm();

    EXPECT_EQ(s.inOrigin("refs/heads/feat-x"), "");
    EXPECT_EQ(s.inOrigin("refs/heads/feature"), theirs) << "someone else's branch stays";
    EXPECT_EQ(s.alerts.shownCount(), 0);
}

// What a terminal does between the question and the answer: the answer acts
// on what the question showed, or on nothing.
TEST(ContextMenusGitTest, ResetToRemoteResetsOnlyTheBranchTheQuestionNamed) {
    // Each round builds its own Scene, so a reset or checkout in the first cannot colour the
    // second.
    for (const bool switchedMeanwhile : {false, true}) {
        SCOPED_TRACE(switchedMeanwhile ? "another branch checked out meanwhile" : "still on it");
        Scene s;
        const std::string pushed = s.rev("origin/main");
        const std::string own = s.fixture.commitFile("a.txt", "two\n", "not pushed");
        // Made at the same unpushed commit as main. If the reset went to whatever branch is
        // checked out, other would move from own to pushed and the checks below would see it.
        s.fixture.gitOK({"branch", "-q", "other"});
        RepositorySession& session = s.open();
        const auto items =
            OtherBranchContextMenu{GitRef("origin/main", pushed, RefType::remoteBranch), pushed, &session, s.store}
                .items();
        findItem(items, "contextMenu.otherBranch.resetCurrentToRemote")->trigger();
        ASSERT_NE(s.pendingDialog(), nullptr);
        EXPECT_EQ(s.pendingDialog()->informativeText(),
                  Localized(QStringLiteral("confirmDialog.resetToRemote.message"), "main"));
        // Done by git directly while the dialog stays open, so the question still names main
        // although HEAD is now on other.
        if (switchedMeanwhile) s.fixture.gitOK({"checkout", "-q", "other"});

        s.confirm();
        if (switchedMeanwhile) {
            // Refused as a whole: HEAD stays on other, both branches keep the unpushed commit, and
            // the one alert says that the named branch is no longer current.
            EXPECT_EQ(s.currentBranch(), "other");
            EXPECT_EQ(s.rev("other"), own);
            EXPECT_EQ(s.rev("main"), own);
            const auto refusals = s.alerts.errorsOf<BranchError>();
            ASSERT_EQ(refusals.size(), 1u);
            EXPECT_EQ(refusals.front().kind(), BranchError::Case::notCurrent);
        } else {
            EXPECT_EQ(s.rev("main"), pushed);
            EXPECT_EQ(s.rev("other"), own);
            EXPECT_EQ(s.alerts.shownCount(), 0);
        }
    }
}

// The same after a rejected pull: the reset there is of the branch the
// question was asked on, to that branch's own upstream.
TEST(ContextMenusGitTest, ResetAfterARejectedPullResetsOnlyTheBranchItWasAskedOn) {
    // Both branches are one commit ahead of their own upstream, so a reset of the wrong branch
    // would lose a commit and show up in its hash.
    for (const bool switchedMeanwhile : {false, true}) {
        SCOPED_TRACE(switchedMeanwhile ? "another branch checked out meanwhile" : "still on it");
        Scene s;
        const std::string pushed = s.rev("origin/main");
        s.fixture.gitOK({"checkout", "-q", "-b", "other"});
        s.fixture.gitOK({"push", "-q", "-u", "origin", "other"});
        const std::string otherOwn = s.fixture.commitFile("o.txt", "o\n", "other, not pushed");
        s.fixture.gitOK({"checkout", "-q", "main"});
        const std::string own = s.fixture.commitFile("a.txt", "two\n", "main, not pushed");
        RepositorySession& session = s.open();
        // This question is raised by a flag in the session's UI state and not through the
        // confirmation store, so pendingDialog() and confirm() do not apply here.
        session.uiState().setShowPullRejected(true);
        auto* box = nemora::testing::shownChild<QMessageBox>(*s.host, QStringLiteral("pullRejectedQuestion"));
        ASSERT_NE(box, nullptr);
        QAbstractButton* reset = nullptr;
        // The button is picked by its localized text, as the box offers several answers.
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == Localized(QStringLiteral("confirmDialog.pullRejected.resetToRemote"))) reset = button;
        }
        ASSERT_NE(reset, nullptr);
        if (switchedMeanwhile) s.fixture.gitOK({"checkout", "-q", "other"});

        EXPECT_TRUE(nemora::testing::clickThroughWindow(reset));
        // Either outcome ends the wait, since the round that switches branches is expected to fail
        // and the other to complete. Waiting for completion alone would run into the time limit in
        // the refused round.
        ASSERT_TRUE(processEventsUntil(
            [&] { return s.analytics.count("git_operation_completed") + s.analytics.count("git_operation_failed") > 0; },
            std::chrono::seconds(30)));
        // Holds in both rounds: other is never the branch the question was asked on.
        EXPECT_EQ(s.rev("other"), otherOwn);
        if (switchedMeanwhile) {
            EXPECT_EQ(s.currentBranch(), "other");
            EXPECT_EQ(s.rev("main"), own);
            const auto refusals = s.alerts.errorsOf<BranchError>();
            ASSERT_EQ(refusals.size(), 1u);
            EXPECT_EQ(refusals.front().kind(), BranchError::Case::notCurrent);
        } else {
            EXPECT_EQ(s.rev("main"), pushed);
            EXPECT_EQ(s.alerts.shownCount(), 0);
        }
    }
}

// In step with origin when the menu opened, so it does not ask; a commit made
// in a terminal since then is kept.
TEST(ContextMenusGitTest, CheckingOutOriginsBranchKeepsACommitMadeAfterTheMenuOpened) {
    // The menu's items are made while feature equals origin/feature, and the item is chosen only
    // after feature has gained a commit. What the items knew is then out of date, so the check has
    // to be made again when the action runs.
    Scene s;
    s.fixture.gitOK({"checkout", "-q", "-b", "feature"});
    s.fixture.commitFile("f.txt", "pushed\n", "pushed");
    s.fixture.gitOK({"push", "-q", "-u", "origin", "feature"});
    s.fixture.gitOK({"checkout", "-q", "main"});
    const std::string originFeature = s.rev("origin/feature");
    RepositorySession& session = s.open();
    const auto items =
        OtherBranchContextMenu{GitRef("origin/feature", originFeature, RefType::remoteBranch), originFeature, &session,
                               s.store}
            .items();
    const MenuItem* checkout = findItem(items, "contextMenu.shared.checkoutThisBranch");
    ASSERT_NE(checkout, nullptr);

    // The new commit goes onto feature itself, then HEAD returns to main, so only the tip of
    // feature differs from what the menu saw.
    s.fixture.gitOK({"checkout", "-q", "feature"});
    const std::string own = s.fixture.commitFile("f.txt", "only here\n", "not pushed");
    s.fixture.gitOK({"checkout", "-q", "main"});
    checkout->trigger();
    // No question appears on this path, so there is no confirm() to wait in; the refusal's alert
    // marks the end.
    ASSERT_TRUE(processEventsUntil([&] { return s.alerts.shownCount() == 1; }, std::chrono::seconds(30)));

    // Nothing was done by halves: feature keeps its new commit and main is still checked out.
    EXPECT_EQ(s.rev("feature"), own);
    EXPECT_EQ(s.currentBranch(), "main");
    const auto refusals = s.alerts.errorsOf<BranchError>();
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals.front().kind(), BranchError::Case::hasCommitsNotOnRemote);
}

// Someone pushes to the branch and a fetch brings it in while the question
// is open: what they pushed is not deleted unseen.
TEST(ContextMenusGitTest, DeletingOnTheRemoteHoldsToTheCommitTheQuestionShowed) {
    Scene s;
    s.fixture.gitOK({"push", "-q", "origin", "main:feature"});
    s.fixture.gitOK({"fetch", "-q", "origin"});
    // The commit origin/feature had when the question was asked. The deletion is bound to this
    // value.
    const std::string seen = s.rev("origin/feature");
    RepositorySession& session = s.open();
    const auto items =
        OtherBranchContextMenu{GitRef("origin/feature", seen, RefType::remoteBranch), seen, &session, s.store}.items();
    findItem(items, "contextMenu.otherBranch.deleteRemote")->trigger();
    ASSERT_NE(s.pendingDialog(), nullptr);

    // A second clone plays the other person, so the push reaches origin without the session's
    // repository taking part.
    const std::filesystem::path other = s.fixture.root() / "other";
    s.fixture.gitIn(s.fixture.root(), {"clone", "-q", s.bare.string(), other.string()});
    s.fixture.gitIn(other, {"commit", "-q", "--allow-empty", "-m", "elsewhere"});
    s.fixture.gitIn(other, {"push", "-q", "origin", "HEAD:feature"});
    const std::string theirs = trimmed(s.fixture.gitIn(other, {"rev-parse", "HEAD"}).out);
    // After this fetch the tracking ref already equals what is on origin. A deletion that only
    // compared origin with the tracking ref would go through; only holding to the commit in seen
    // stops it.
    s.fixture.gitOK({"fetch", "-q", "origin"});

    s.confirm();
    // The branch survives at the other person's commit, and the refusal arrives as one git error
    // of the deletion's own kind.
    EXPECT_EQ(s.inOrigin("refs/heads/feature"), theirs);
    const auto failures = s.alerts.errorsOf<kelvane::GitError>();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures.front().kind(), kelvane::GitError::Case::deleteRemoteBranchFailed);
}

// The ref is written with update-ref because git tag itself turns down a name that starts with a
// dash. Passed bare on a command line, "--delete" would be read as a switch, so both the local
// deletion and the push have to reject the name.
TEST(ContextMenusGitTest, AFetchedTagNamedLikeAnOptionNeverReachesGitAsOne) {
    Scene s;
    // As a fetch from a hostile origin could leave it.
    s.fixture.gitOK({"update-ref", "refs/tags/--delete", "HEAD"});
    RepositorySession& session = s.open();
    const auto& tags = session.context().refManager().tags();
    const auto found = std::find_if(tags.begin(), tags.end(), [](const GitRef& tag) { return tag.name == "--delete"; });
    ASSERT_NE(found, tags.end());
    const auto items = TagContextMenu{*found, "main", &session, s.store}.items();

    // Deleting asks first and fails after the yes, while pushing runs at once. Each leaves one
    // alert, hence the wait for two.
    findItem(items, "contextMenu.tag.deleteLocally")->trigger();
    EXPECT_EQ(s.store.value(), std::optional<Pending>(Pending::DeleteTag{"--delete"}));
    s.confirm();
    findItem(items, "contextMenu.tag.pushToOrigin")->trigger();
    ASSERT_TRUE(processEventsUntil([&] { return s.alerts.shownCount() == 2; }, std::chrono::seconds(30)));

    for (const auto& error : s.alerts.errorsOf<kelvane::GitError>()) {
        EXPECT_EQ(error.kind(), kelvane::GitError::Case::invalidName);
    }
    // Without this count the loop above would also pass on an empty list.
    EXPECT_EQ(s.alerts.errorsOf<kelvane::GitError>().size(), 2u);
    // Spelled as a full ref name, so git takes it for a ref here and not for an option.
    EXPECT_EQ(trimmed(s.fixture.gitOK({"rev-parse", "refs/tags/--delete"})), s.rev("HEAD")) << "the tag is still here";
    EXPECT_EQ(s.inOrigin("refs/tags/--delete"), "");
}

// A branch whose name is not UTF-8 is the one its menu acts on: the name
// keeps git's bytes from the listing back to git. Its neighbour, named as
// the bytes read once decoded (with the replacement character), is left alone.
TEST(ContextMenusGitTest, ABranchNamedInOtherBytesIsTheOneActedOn) {
    // The byte e9 is an accented e in Latin-1 but is not valid UTF-8 when it ends a string.
    // Decoding turns it into the replacement character, whose UTF-8 bytes are ef bf bd, and that
    // is exactly the neighbour's name.
    const std::string latin = "caf\xe9";
    const std::string decoded = "caf\xef\xbf\xbd";
    for (const char* action : {"checkout", "merge", "delete"}) {
        SCOPED_TRACE(action);
        Scene s;
        s.fixture.gitOK({"branch", decoded});
        s.fixture.gitOK({"checkout", "-q", "-b", latin});
        // Puts the branch one commit ahead of main, while the neighbour stays at main's commit;
        // the two can therefore be told apart by hash as well as by name.
        const std::string own = s.fixture.commitFile("l.txt", "latin\n", "on the branch");
        s.fixture.gitOK({"checkout", "-q", "main"});
        const std::string neighbour = s.rev("refs/heads/" + decoded);
        RepositorySession& session = s.open();
        const auto& branches = session.context().branches();
        ASSERT_TRUE(branches.has_value());
        const auto found = std::find_if(branches->local.begin(), branches->local.end(),
                                        [&](const GitRef& branch) { return branch.name == latin; });
        ASSERT_NE(found, branches->local.end()) << "listed with its bytes";
        // A copy, so the ref does not depend on the session's branch list while the actions below
        // change the repository.
        const GitRef ref = *found;
        const auto items = OtherBranchContextMenu{ref, ref.hash, &session, s.store}.items();

        const std::string operation = action;
        if (operation == "delete") {
            findItem(items, "contextMenu.otherBranch.deleteLocal")->trigger();
            s.confirm();
            // The lookup is meant to fail here, so the exit code is read instead of demanding
            // success. The branch held a commit that main lacks, so the confirmed deletion also
            // goes through for unmerged work.
            EXPECT_NE(s.fixture.git({"rev-parse", "-q", "--verify", "refs/heads/" + latin}).exitCode, 0);
        } else {
            findItem(items, operation == "checkout" ? "contextMenu.shared.checkoutThisBranch"
                                                    : "contextMenu.shared.mergeThisIntoCurrent")
                ->trigger();
            ASSERT_TRUE(processEventsUntil([&] { return s.analytics.count("git_operation_completed") > 0; },
                                           std::chrono::seconds(30)));
            if (operation == "checkout") {
                // The full ref is compared byte for byte, so ending up on the neighbour would not
                // pass.
                EXPECT_EQ(trimmed(s.fixture.gitOK({"symbolic-ref", "HEAD"})), "refs/heads/" + latin);
            } else {
                // A second parent exists only on a merge commit. The branch descends directly from
                // main, so a fast-forward would leave none and this lookup would fail; the action
                // has to record a real merge.
                EXPECT_EQ(s.rev("main^2"), own) << "the branch's own commit merged";
            }
        }
        EXPECT_EQ(s.rev("refs/heads/" + decoded), neighbour);
        EXPECT_EQ(s.alerts.shownCount(), 0);
    }
}

}  // namespace context_menus_git_tests
