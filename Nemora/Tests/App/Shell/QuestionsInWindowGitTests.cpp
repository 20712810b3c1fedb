// Questions the repository window asks before work could be lost, over real
// git, answered by clicks through the window: each answer acts on what the
// question showed, and on nothing once a terminal changed it meanwhile.
#include "App/Shell/MainWindow.h"

#include "App/Coordinator/CoordinatorWorld.h"
#include "App/Shell/MainView.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Git/RepositoryUIState.h"
#include "Core/Utilities/Localized.h"
#include "DesignSystem/Components/PrimaryButton.h"
#include "DesignSystem/ConfirmationDialog.h"
#include "Features/Confirmations/PendingConfirmationStore.h"
#include "Features/ContextMenus/MenuDescription.h"
#include "Features/ContextMenus/OtherBranchContextMenu.h"
#include "Features/WorkingTree/CommitSectionView.h"
#include "Support/GitFixture.h"
#include "Support/WindowClick.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace questions_in_window_git_tests {

using namespace nemora;
using nemora::testing::clickThroughWindow;
using nemora::testing::CoordinatorWorld;
using nemora::testing::findItem;
using nemora::testing::processEventsUntil;

namespace {

// Git ends its output with a newline, so "main\n" has to become "main" before it can equal a plain
// name or hash. An empty text comes back as it is, since the loop tests for that before it looks
// at the last character.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// The repository of `git` open in the main window over real git.
struct Scene {
    // Members are destroyed in reverse order, so the window goes before the coordinator's world
    // and the repository goes last. Keep this order: the window is built on the coordinator, which
    // has the repository open.
    kelvane::testing::GitFixture git;
    CoordinatorWorld w;
    std::unique_ptr<MainWindow> window;

    // The window is destroyed by hand rather than left to the members' own order, so that the
    // events it leaves behind are drained while the world and the repository still exist.
    ~Scene() {
        window.reset();
        nemora::testing::drainEvents();
    }

    // Call this once the repository is in the state the case starts from, and before session() or
    // any look at the window. The steps depend on each other: the service must hold the workspace
    // before currentWorkspace() is dereferenced, and the route must have reached the repository
    // before the window is built. It returns void because the ASSERT_ macros leave a function by a
    // plain return.
    void open() {
        auto& coordinator = w.makeGitCoordinator();
        w.workspaceService->addOrSelectWorkspace(QUrl::fromLocalFile(QString::fromStdString(git.repo().string())));
        coordinator.selectWorkspace(*w.workspaceService->currentWorkspace());
        ASSERT_TRUE(processEventsUntil([&] { return coordinator.route() == AppCoordinator::Route::repository; }));
        AppRootView::Dependencies view;
        view.defaults = &w.defaults;
        view.launchOnShow = false;
        window = std::make_unique<MainWindow>(coordinator, std::move(view));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The main view appears some time after the window does, and the null check here is what
        // lets a test dereference mainView() straight after open().
        ASSERT_TRUE(processEventsUntil([&] { return window->rootView().mainView() != nullptr; }));
        nemora::testing::drainEvents();
    }

    // Dereferences the coordinator's current session, so it may only be called after open() has
    // reached the repository.
    RepositorySession& session() const { return *w.coordinator->currentSession(); }

    // The question on screen, if any.
    QMessageBox* question() const {
        // Only a visible box counts, because an answered one can stay among the top-level widgets
        // until it is deleted. The result is the box of this moment: ask again after every answer
        // instead of keeping the pointer. Tests that need the confirm or cancel button cast it to
        // ConfirmationDialog.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) return box;
        }
        return nullptr;
    }

    // Finds the button by its localized text, so a test names the string key and not a position.
    // Returns null when no button carries that text, which callers assert on before they click.
    QAbstractButton* buttonOf(QMessageBox* box, const char* key) const {
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == Localized(QString::fromLatin1(key))) return button;
        }
        return nullptr;
    }

    // Waits until the action the click started has ended, one way or the other.
    bool waitForOperation(qsizetype before) const {
        // `before` must be read from operations() ahead of the click, because the sum has to grow
        // past it: with 2 ended operations before, the wait ends at 3. A failure counts as much as
        // a success, so the caller still has to check the repository or the alert to learn which
        // it was. The 30 seconds leave room for real git processes.
        return processEventsUntil(
            [&] {
                return w.analytics->count(QStringLiteral("git_operation_completed")) +
                           w.analytics->count(QStringLiteral("git_operation_failed")) >
                       before;
            },
            std::chrono::seconds(30));
    }
    qsizetype operations() const {
        return w.analytics->count(QStringLiteral("git_operation_completed")) +
               w.analytics->count(QStringLiteral("git_operation_failed"));
    }

    std::string rev(const std::string& what) const { return trimmed(git.gitOK({"rev-parse", what})); }
    std::string currentBranch() const { return trimmed(git.gitOK({"rev-parse", "--abbrev-ref", "HEAD"})); }
    // Uses git() and not gitOK(), since a non-zero exit is an ordinary answer here: MERGE_HEAD
    // exists only while a merge is unfinished, and rev-parse fails without it.
    bool merging() const { return git.git({"rev-parse", "-q", "--verify", "MERGE_HEAD"}).exitCode == 0; }
};

}  // namespace

// Abort throws away the conflicts the user already resolved, and no undo
// brings them back: with resolutions saved it asks first, Cancel keeps them,
// and a yes aborts only while no other file was resolved meanwhile.
TEST(QuestionsInWindowGitTest, AbortWithSavedResolutionsAsksFirst) {
    for (const bool resolvedOne : {false, true}) {
        SCOPED_TRACE(resolvedOne ? "one file resolved" : "nothing resolved");
        Scene s;
        // Both files change on both branches from the same "base" line, so the merge stops with
        // two conflicts. Two are needed: one to be resolved before the window opens and one to be
        // resolved while the question is on screen.
        s.git.commitFile("a.txt", "base\n", "a");
        s.git.commitFile("b.txt", "base\n", "b");
        s.git.gitOK({"checkout", "-q", "-b", "feature"});
        s.git.write("a.txt", "theirs\n");
        s.git.write("b.txt", "theirs\n");
        s.git.gitOK({"commit", "-q", "-am", "theirs"});
        s.git.gitOK({"checkout", "-q", "main"});
        s.git.write("a.txt", "ours\n");
        s.git.write("b.txt", "ours\n");
        s.git.gitOK({"commit", "-q", "-am", "ours"});
        ASSERT_NE(s.git.git({"merge", "feature"}).exitCode, 0);
        if (resolvedOne) {
            s.git.write("a.txt", "resolved by hand\n");
            // Staging the file is what marks its conflict as resolved for git; writing the text
            // alone would leave it unmerged.
            s.git.gitOK({"add", "a.txt"});
        }
        s.open();
        s.session().uiState().setShowWorkingTreeView(true);
        auto* section = s.window->findChild<CommitSectionView*>();
        ASSERT_TRUE(section);
        ASSERT_TRUE(processEventsUntil(
            [&] { return section->findChild<PrimaryButton*>(QStringLiteral("abortButton"))->isVisible(); }));
        nemora::testing::drainEvents();

        qsizetype before = s.operations();
        ASSERT_TRUE(clickThroughWindow(section->findChild<PrimaryButton*>(QStringLiteral("abortButton"))));
        // With no resolution to lose, the click aborts at once: the operation ends without an
        // answer from anyone, and no question may be left on screen.
        if (!resolvedOne) {
            ASSERT_TRUE(s.waitForOperation(before));
            EXPECT_FALSE(s.merging());
            EXPECT_EQ(s.question(), nullptr);
            continue;
        }
        ASSERT_TRUE(processEventsUntil([&] { return s.question() != nullptr; }));
        auto* asked = qobject_cast<ConfirmationDialog*>(s.question());
        ASSERT_TRUE(asked);
        EXPECT_EQ(asked->text(), Localized(QStringLiteral("confirmDialog.abortWithResolutions.title")));
        EXPECT_TRUE(s.merging()) << "nothing aborted before the answer";

        ASSERT_TRUE(clickThroughWindow(asked->cancelButton()));
        // Lets anything the Cancel might have started run first, so that the checks below would
        // notice an abort that came late.
        nemora::testing::drainEvents();
        EXPECT_TRUE(s.merging());
        EXPECT_EQ(s.git.read("a.txt"), "resolved by hand\n");

        // Asked again; another file resolved in a terminal before the yes.
        ASSERT_TRUE(clickThroughWindow(section->findChild<PrimaryButton*>(QStringLiteral("abortButton"))));
        ASSERT_TRUE(processEventsUntil([&] { return s.question() != nullptr; }));
        s.git.write("b.txt", "also resolved\n");
        s.git.gitOK({"add", "b.txt"});
        auto* first = qobject_cast<ConfirmationDialog*>(s.question());
        ASSERT_TRUE(first);
        // One resolution was counted when this question opened, so its text holds no "2" although
        // b.txt is staged by now. That also makes the digit a sure sign of the new question in the
        // wait below, where the old box could otherwise be taken for it.
        EXPECT_EQ(first->informativeText().indexOf(QLatin1Char('2')), -1);
        ASSERT_TRUE(clickThroughWindow(first->confirmButton()));
        // The new question counts both files.
        ASSERT_TRUE(processEventsUntil(
            [&] { return s.question() != nullptr && s.question()->informativeText().contains(QLatin1Char('2')); }));
        EXPECT_TRUE(s.merging()) << "a yes to one resolution loses no other";
        EXPECT_EQ(s.git.read("b.txt"), "also resolved\n");

        // Counted afresh, so that whatever ended since the first click cannot satisfy the wait for
        // this abort.
        before = s.operations();
        auto* second = qobject_cast<ConfirmationDialog*>(s.question());
        ASSERT_TRUE(second);
        ASSERT_TRUE(clickThroughWindow(second->confirmButton()));
        ASSERT_TRUE(s.waitForOperation(before));
        EXPECT_FALSE(s.merging());
        // The abort puts back main's own commit, so the text resolved by hand is gone, just as the
        // question warned.
        EXPECT_EQ(s.git.read("a.txt"), "ours\n");
        EXPECT_EQ(s.w.takeAlert(), QString());
    }
}

// After a rejected pull, Rebase and Merge reconcile the branch the question
// was asked on with its upstream; once a terminal checked out another branch
// they change nothing.
TEST(QuestionsInWindowGitTest, RebaseAndMergeAfterARejectedPullActOnTheBranchAsked) {
    for (const char* answer : {"confirmDialog.pullRejected.rebase", "confirmDialog.pullRejected.merge"}) {
        for (const bool switchedMeanwhile : {false, true}) {
            SCOPED_TRACE(std::string(answer) + (switchedMeanwhile ? ", switched meanwhile" : ", still on it"));
            Scene s;
            s.git.commitFile("a.txt", "one\n", "first");
            s.git.pushToBareOrigin();
            // Each branch and its upstream went apart: one commit each side.
            for (const std::string branch : {"main", "other"}) {
                // main~0 is main itself, so "other" starts at main's tip, which by then includes
                // the "mine on main" commit. Each branch still ends one commit ahead of and one
                // behind its own upstream.
                if (branch == "other") s.git.gitOK({"checkout", "-q", "-b", "other", "main~0"});
                s.git.gitOK({"push", "-q", "-u", "origin", branch});
                s.git.commitFile(branch + "-theirs.txt", "theirs\n", "theirs on " + branch);
                s.git.gitOK({"push", "-q", "origin", branch});
                // Drops the commit locally after it was pushed. It stays on origin, and the "mine"
                // commit made next on the old tip is what makes the two sides diverge.
                s.git.gitOK({"reset", "-q", "--hard", "HEAD~1"});
                s.git.commitFile(branch + "-mine.txt", "mine\n", "mine on " + branch);
            }
            s.git.gitOK({"checkout", "-q", "main"});
            const std::string main = s.rev("main"), other = s.rev("other");
            s.open();
            // Raises the question through the state flag instead of running a pull that fails. The
            // branches have really diverged, so the answers still have real work to do.
            s.session().uiState().setShowPullRejected(true);
            ASSERT_TRUE(processEventsUntil([&] { return s.question() != nullptr; }));
            QAbstractButton* button = s.buttonOf(s.question(), answer);
            ASSERT_TRUE(button);
            // The switch has to come after the question is up, since the branch it was asked on is
            // then main while HEAD is already on "other".
            if (switchedMeanwhile) s.git.gitOK({"checkout", "-q", "other"});

            const qsizetype before = s.operations();
            ASSERT_TRUE(clickThroughWindow(button));
            // The refused case is waited for in the same way, because it also ends as a counted
            // operation; only the checks below tell the two apart.
            ASSERT_TRUE(s.waitForOperation(before));
            EXPECT_EQ(s.rev("other"), other);
            if (switchedMeanwhile) {
                EXPECT_EQ(s.currentBranch(), "other");
                EXPECT_EQ(s.rev("main"), main);
                EXPECT_EQ(s.w.takeAlert(), Localized(QStringLiteral("error.branch.notCurrent"), "main"));
            } else {
                EXPECT_NE(s.rev("main"), main);
                // Holds for both answers: a rebase puts main's commit on top of origin/main and a
                // merge makes origin/main a parent. Exit code 0 means that it is an ancestor, so
                // upstream's commit has arrived in main.
                EXPECT_EQ(s.git.git({"merge-base", "--is-ancestor", "origin/main", "main"}).exitCode, 0);
                EXPECT_EQ(s.w.takeAlert(), QString());
            }
        }
    }
}

// A yes to checking out origin's branch over a twin with commits of its own
// drops the commits the question showed, and nothing made after it opened.
TEST(QuestionsInWindowGitTest, CheckoutAndResetDropsOnlyWhatTheQuestionShowed) {
    for (const bool committedMeanwhile : {false, true}) {
        SCOPED_TRACE(committedMeanwhile ? "a commit made while asked" : "as shown");
        Scene s;
        s.git.commitFile("a.txt", "one\n", "first");
        s.git.pushToBareOrigin();
        s.git.gitOK({"checkout", "-q", "-b", "feature"});
        s.git.commitFile("f.txt", "pushed\n", "pushed");
        s.git.gitOK({"push", "-q", "-u", "origin", "feature"});
        // This commit leaves the local branch one ahead of origin/feature. It is what the question
        // shows and what a yes may drop.
        s.git.commitFile("f.txt", "own\n", "not pushed");
        s.git.gitOK({"checkout", "-q", "main"});
        const std::string originFeature = s.rev("origin/feature");
        s.open();
        PendingConfirmationStore& store = s.window->rootView().mainView()->pendingAction();
        // The menu is built directly rather than opened by a right-click, but with the store of
        // the window's own main view, so the question it raises appears in this window.
        const auto items = OtherBranchContextMenu{kelvane::GitRef("origin/feature", originFeature,
                                                                  kelvane::RefType::remoteBranch),
                                                  originFeature, &s.session(), store}
                               .items();
        const MenuItem* checkout = findItem(items, "contextMenu.shared.checkoutThisBranch");
        ASSERT_NE(checkout, nullptr);
        checkout->trigger();
        ASSERT_TRUE(processEventsUntil([&] { return s.question() != nullptr; }));
        auto* asked = qobject_cast<ConfirmationDialog*>(s.question());
        ASSERT_TRUE(asked);
        std::string later;
        if (committedMeanwhile) {
            // Moves the local branch behind the question's back and then returns to main, so that
            // only the position of "feature" differs from what was asked about. The new commit's
            // hash is kept to prove that it survives.
            s.git.gitOK({"checkout", "-q", "feature"});
            later = s.git.commitFile("f.txt", "later\n", "made while asked");
            s.git.gitOK({"checkout", "-q", "main"});
        }

        const qsizetype before = s.operations();
        ASSERT_TRUE(clickThroughWindow(asked->confirmButton()));
        ASSERT_TRUE(s.waitForOperation(before));
        if (committedMeanwhile) {
            EXPECT_EQ(s.rev("feature"), later);
            EXPECT_EQ(s.currentBranch(), "main");
            EXPECT_EQ(s.w.takeAlert(), Localized(QStringLiteral("error.branch.movedSinceAsked"), "feature"));
        } else {
            // The branch now stands exactly at origin's commit, which means that the "not pushed"
            // commit has left it.
            EXPECT_EQ(s.rev("feature"), originFeature);
            EXPECT_EQ(s.currentBranch(), "feature");
            EXPECT_EQ(s.w.takeAlert(), QString());
        }
    }
}

// Push asks about forcing only when the remote has commits the branch lacks;
// a push the server refuses (here its hooks) is an alert in the server's
// words, since a force push would be refused again.
TEST(QuestionsInWindowGitTest, PushAsksAboutForcingOnlyWhenTheRemoteMovedOn) {
    // A null hook stands for the case without a server script, where another clone has pushed
    // first. Otherwise `says` is what the script prints and `gitSays` is part of git's own reason
    // for the refusal.
    struct Case { const char* hook; const char* says; const char* gitSays; };
    const Case cases[] = {
        {"pre-receive", "policy: main is frozen", "(pre-receive hook declined)"},
        {"update", "policy: ask the release team", "hook declined"},
        {nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hook ? c.hook : "non-fast-forward");
        Scene s;
        s.git.commitFile("a.txt", "one\n", "first");
        const std::filesystem::path bare = s.git.pushToBareOrigin();
        if (c.hook) {
            const std::filesystem::path script = bare / "hooks" / c.hook;
            // The text goes between single quotes in the shell script, so `says` must not contain
            // one. Exit code 1 is what makes git refuse the push.
            std::ofstream(script) << "#!/bin/sh\necho '" << c.says << "'\nexit 1\n";
            // Git skips a hook that is not executable, and the push would then succeed. The option
            // adds the owner's rights to those the file already has.
            std::filesystem::permissions(script, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
        } else {
            // A second clone pushes a commit that this repository never fetches. Together with the
            // local commit made below, the histories diverge and origin rejects the push as not a
            // fast-forward.
            const std::filesystem::path other = s.git.root() / "other";
            s.git.gitIn(s.git.root(), {"clone", "-q", bare.string(), other.string()});
            std::ofstream(other / "b.txt") << "theirs\n";
            s.git.gitIn(other, {"add", "b.txt"});
            s.git.gitIn(other, {"commit", "-q", "-m", "theirs"});
            s.git.gitIn(other, {"push", "-q", "origin", "main"});
        }
        s.git.commitFile("a.txt", "mine\n", "mine");
        s.open();
        QAbstractButton* push = nullptr;
        // The button is looked up again on each pass, since it may not exist yet or may still be
        // disabled; a click before it is enabled would start nothing to wait for.
        ASSERT_TRUE(processEventsUntil([&] {
            push = s.window->findChild<QAbstractButton*>(QStringLiteral("pushButton"));
            return push && push->isEnabled();
        }));

        const qsizetype before = s.operations();
        ASSERT_TRUE(clickThroughWindow(push));
        ASSERT_TRUE(s.waitForOperation(before));
        nemora::testing::drainEvents();
        if (!c.hook) {
            ASSERT_TRUE(processEventsUntil([&] { return qobject_cast<ConfirmationDialog*>(s.question()) != nullptr; }));
            EXPECT_EQ(s.question()->text(), Localized(QStringLiteral("confirmDialog.forcePush.title")));
            EXPECT_EQ(s.w.takeAlert(), QString());
            continue;
        }
        const QString alert = s.w.takeAlert();
        // Git puts "remote: " before each line a server hook prints, so finding both together
        // shows that the hook's own words came through.
        EXPECT_TRUE(alert.contains(QStringLiteral("remote: ") + QString::fromUtf8(c.says))) << alert.toStdString();
        EXPECT_TRUE(alert.contains(QString::fromUtf8(c.gitSays))) << alert.toStdString();
        EXPECT_FALSE(s.session().uiState().showForcePush());
        EXPECT_EQ(qobject_cast<ConfirmationDialog*>(s.question()), nullptr);
    }
}

}  // namespace questions_in_window_git_tests
