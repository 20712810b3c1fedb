// The dialogs over a host view, offscreen: when they open, what answering
// them runs, and that a host hears once that a pending action is over.
#include "Features/Confirmations/ConfirmationDialogsController.h"

#include "Core/Git/RepositorySession.h"
#include "Core/Git/RepositoryUIState.h"
#include "DesignSystem/ConfirmationDialog.h"
#include "Features/Confirmations/PendingConfirmationStore.h"
#include "Support/ScriptedSession.h"
#include "Support/NamedChild.h"
#include "Support/TaskWait.h"
#include "Support/WindowClick.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace confirmation_dialogs_controller_tests {

using namespace nemora;
using kelvane::RefType;
using nemora::testing::drainEvents;
using nemora::testing::processEventsUntil;
using nemora::testing::ScriptedSession;
using nemora::testing::shownChild;
using Pending = PendingConfirmationAction;
using Protocol = kelvane::GitRepositoryProtocol;

namespace {

// A view of the window that hosts the dialogs, counting its onFinished calls.
struct Host {
    // The widget is shown before the controller is built, so a visible host is already on screen
    // when the controller first looks at the store. With visible set to false the test decides
    // when to show it. The callback captures this, so a Host has to stay at its address while the
    // controller can still call back.
    Host(PendingConfirmationStore& store, RepositorySession& session, bool visible = true) {
        if (visible) widget.show();
        controller = new ConfirmationDialogsController(store, session, &widget, [this] { ++finished; });
    }
    QWidget widget;
    ConfirmationDialogsController* controller = nullptr;
    // A count rather than a flag, so a second call for the same action is noticed.
    int finished = 0;
};

// The question of the pending action, on screen over `host`.
ConfirmationDialog* pendingDialog(const Host& host) {
    // Null when this host shows no such dialog, which callers use both to expect a question and to
    // rule one out.
    return shownChild<ConfirmationDialog>(host.widget, QStringLiteral("pendingConfirmation"));
}

struct Window {
    // The refs, the current branch and the tracking are scripted before the session is opened. All
    // hosts share the one store and session, which is what makes them compete for the same
    // question. A count of 0 leaves the test free to fill the store before it builds a host of its
    // own.
    explicit Window(int hostCount) {
        s.ref("c1", "main", RefType::localBranch).ref("c1", "topic", RefType::localBranch);
        s.ref("c1", "origin/main", RefType::remoteBranch).current("main", "c1");
        s.tracks("main", "origin", "main", 1, 1);
        RepositorySession& session = s.open();
        for (int i = 0; i < hostCount; ++i) hosts.push_back(std::make_unique<Host>(store, session));
    }

    // Valid once the constructor has run, since that is where the session is opened.
    RepositorySession& session() { return *s.shell->current(); }
    // Summed over the hosts, so two hosts that each report the same action give 2 and fail a check
    // for 1.
    int finished() const {
        int total = 0;
        for (const auto& host : hosts) total += host->finished;
        return total;
    }
    // The one open dialog of the pending action, whichever host shows it.
    std::vector<ConfirmationDialog*> pendingDialogs() const {
        // Collects every match instead of stopping at the first, so a question shown by two hosts
        // at once turns up as a size of 2.
        std::vector<ConfirmationDialog*> open;
        for (const auto& host : hosts) {
            if (auto* dialog = pendingDialog(*host)) open.push_back(dialog);
        }
        return open;
    }

    // Declared before the store and the hosts because members are destroyed in reverse: the hosts
    // go first, while the store and session they were given still exist.
    ScriptedSession s;
    PendingConfirmationStore store;
    std::vector<std::unique_ptr<Host>> hosts;
};

}  // namespace

// Runs four ways of ending the question with one host and with two, eight rounds in all, each on a
// fresh Window so that counts and recorded calls start at zero.
TEST(ConfirmationDialogsControllerTest, OnFinishedRunsOnceHoweverTheQuestionEnds) {
    enum class Way { confirm, cancel, escape, close };
    const std::vector<std::pair<Way, const char*>> ways = {
        {Way::confirm, "confirm"}, {Way::cancel, "cancel"}, {Way::escape, "escape"}, {Way::close, "close"}};
    for (const int hostCount : {1, 2}) {
        for (const auto& [way, name] : ways) {
            SCOPED_TRACE(std::string(name) + " with " + std::to_string(hostCount) + " host(s)");
            Window w(hostCount);
            // Set up before the question is answered, so the delete stops inside the fake. That
            // opens a gap between the confirmation and git's return in which the test can look at
            // the state.
            auto held = w.s.fake->hold(&Protocol::deleteBranch);
            w.store.pend(Pending::DeleteBranch{"topic"});
            auto dialogs = w.pendingDialogs();
            ASSERT_EQ(dialogs.size(), 1u) << "one question, however many hosts";
            ConfirmationDialog* dialog = dialogs.front();
            EXPECT_TRUE(dialog->isVisible());
            // Window modality blocks the host's own window only, so other windows of the
            // application stay usable.
            EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
            EXPECT_EQ(dialog->confirmButton()->text(), Localized(QStringLiteral("confirmDialog.deleteBranch.confirm")));

            // The buttons are clicked through the window, while Escape and close() bypass them;
            // the last three ways all have to count as "no".
            switch (way) {
            case Way::confirm: EXPECT_TRUE(nemora::testing::clickThroughWindow(dialog->confirmButton())); break;
            case Way::cancel: EXPECT_TRUE(nemora::testing::clickThroughWindow(dialog->cancelButton())); break;
            case Way::escape: QTest::keyClick(dialog, Qt::Key_Escape); break;
            case Way::close: dialog->close(); break;
            }
            // Holds for the confirmed case too, where the delete is still held: the store is
            // emptied by the answer and not by the end of the git call.
            EXPECT_EQ(w.store.value(), std::nullopt) << "cleared at once";
            if (way == Way::confirm) {
                // The order matters: first the call has to be inside the fake, then the event
                // queue is drained so that a premature callback would have run, and only then is
                // the zero count meaningful.
                ASSERT_TRUE(held.waitUntilEntered());
                drainEvents();
                EXPECT_EQ(w.finished(), 0) << "not before git returned";
                held.release();
                // The result comes back through the event loop, so the events have to be processed
                // until the count moves.
                ASSERT_TRUE(processEventsUntil([&] { return w.finished() == 1; }));
                EXPECT_EQ(w.s.fake->calls(&Protocol::deleteBranch).front().text(), "deleteBranch(topic, true)");
            } else {
                // Declining starts no git work, so the callback has already run by the time the
                // answer returns and no waiting is needed.
                EXPECT_EQ(w.finished(), 1);
                EXPECT_EQ(w.s.fake->callCount(&Protocol::deleteBranch), 0u);
            }
            // Gives a late second callback, or another host reacting to the cleared store, the
            // chance to show up before the final counts are read.
            drainEvents();
            EXPECT_EQ(w.finished(), 1);
            EXPECT_TRUE(w.pendingDialogs().empty()) << "no other host asks again";
        }
    }
}

TEST(ConfirmationDialogsControllerTest, AValueStoredBeforeTheHostShowsIsAskedWhenItShows) {
    // No hosts here: one built by Window would be visible and would ask the question before the
    // hidden host exists.
    Window w(0);
    w.store.pend(Pending::DeleteTag{"v1"});
    // Built over a value already pending, while hidden: nothing yet.
    Host host(w.store, w.session(), false);
    EXPECT_EQ(pendingDialog(host), nullptr);
    // Nothing changes in the store at this point; showing the widget is the only trigger for the
    // dialog.
    host.widget.show();
    ASSERT_NE(pendingDialog(host), nullptr);
    EXPECT_EQ(pendingDialog(host)->informativeText(),
              Localized(QStringLiteral("confirmDialog.deleteTag.message")));

    // Built over a value already pending, shown: asked at once.
    Window shown(0);
    shown.store.pend(Pending::DropStash{"s0"});
    // Same order of store and host as above, but with the widget visible from the start, so no
    // later show is needed.
    Host visible(shown.store, shown.session());
    EXPECT_NE(pendingDialog(visible), nullptr);
}

// A switch refused over clashing changes becomes the pending question, once,
// whichever of two hosts hears of it first.
TEST(ConfirmationDialogsControllerTest, AClashingSwitchIsAskedThroughThePendingQuestion) {
    Window w(2);
    const CarryRequest request{CarryRequest::Kind::checkout, "topic", {}};
    // Both hosts are built on this session's UI state, so either may pick the request up.
    w.session().uiState().setCarryRequest(request);

    EXPECT_EQ(w.store.value(), std::optional<Pending>(Pending::CarryChanges{request}));
    // The request is taken out of the UI state as it moves to the store. Were it left there, the
    // other host could turn it into a question a second time.
    EXPECT_FALSE(w.session().uiState().carryRequest().has_value());
    // The request became one stored value, and that value is asked by one of the two hosts only.
    ASSERT_EQ(w.pendingDialogs().size(), 1u);
    EXPECT_EQ(w.pendingDialogs().front()->text(), Localized(QStringLiteral("confirmDialog.carryChanges.title"), "topic"));
}

// Covers a value replaced while its dialog is open, first by another action that needs a question
// and then by a create case that needs none.
TEST(ConfirmationDialogsControllerTest, AReplacedActionIsWhatTheAnswerRuns) {
    Window w(1);
    Host& host = *w.hosts.front();
    w.store.pend(Pending::DeleteBranch{"topic"});
    ConfirmationDialog* dialog = pendingDialog(host);
    ASSERT_NE(dialog, nullptr);
    w.store.pend(Pending::ResetToRemote{"c9", "main"});
    // Compares pointers: the same dialog object takes on the new texts, so the user sees no second
    // window.
    EXPECT_EQ(pendingDialog(host), dialog) << "the open dialog stays";
    EXPECT_EQ(dialog->text(), Localized(QStringLiteral("confirmDialog.resetToRemote.title")));
    EXPECT_EQ(dialog->informativeText(), Localized(QStringLiteral("confirmDialog.resetToRemote.message"), "main"));
    EXPECT_TRUE(nemora::testing::clickThroughWindow(dialog->confirmButton()));
    // The confirmed reset finishes asynchronously, so the calls are read only after the callback
    // has reported the end.
    ASSERT_TRUE(processEventsUntil([&] { return host.finished == 1; }));
    // The answer runs what is stored when the button is clicked, not what was stored when the
    // dialog opened: no delete of topic, one hard reset to c9.
    EXPECT_EQ(w.s.fake->callCount(&Protocol::deleteBranch), 0u);
    ASSERT_EQ(w.s.fake->callCount(&Protocol::reset), 1u);
    EXPECT_EQ(w.s.fake->calls(&Protocol::reset).front().text(), "reset(c9, hard)");

    // A create case closes the question without an answer, for the form.
    w.store.pend(Pending::DeleteTag{"v1"});
    ASSERT_NE(pendingDialog(host), nullptr);
    w.store.pend(Pending::CreateTag{"c1"});
    EXPECT_EQ(pendingDialog(host), nullptr);
    drainEvents();
    // Still the 1 from the reset. Closing the dialog because the value was replaced is not an
    // answer, so it neither calls the host nor clears the new CreateTag value.
    EXPECT_EQ(host.finished, 1);
    EXPECT_EQ(w.store.value(), std::optional<Pending>(Pending::CreateTag{"c1"}));
}

// These three questions come from flags in the UI state and not from the pending store. Each row
// raises one flag, presses one button and checks which git call follows.
TEST(ConfirmationDialogsControllerTest, FollowUpQuestionsRunTheChosenAction) {
    enum class Flag { forcePush, forceAbortMerge, pullRejected };
    struct Case {
        const char* name;
        Flag flag;
        // The button's text key; "global.cancel" answers no.
        const char* button;
        // Picks the texts of the one operation the row is about out of everything the fake has
        // recorded.
        std::function<std::vector<std::string>(nemora::testing::FakeGitRepository&)> calls;
        // Compared as a prefix of the first call, so a text may stop early, as the push row does
        // after its fourth argument. Empty means the operation must not be called at all.
        std::string expected;
    };
    auto pushes = [](nemora::testing::FakeGitRepository& fake) {
        std::vector<std::string> texts;
        for (const auto& call : fake.calls(&Protocol::push)) texts.push_back(call.text());
        return texts;
    };
    auto resets = [](nemora::testing::FakeGitRepository& fake) {
        std::vector<std::string> texts;
        for (const auto& call : fake.calls(&Protocol::reset)) texts.push_back(call.text());
        return texts;
    };
    auto rebases = [](nemora::testing::FakeGitRepository& fake) {
        std::vector<std::string> texts;
        for (const auto& call : fake.calls(&Protocol::rebase)) texts.push_back(call.text());
        return texts;
    };
    auto merges = [](nemora::testing::FakeGitRepository& fake) {
        std::vector<std::string> texts;
        for (const auto& call : fake.calls(&Protocol::merge)) texts.push_back(call.text());
        return texts;
    };
    const std::vector<Case> cases = {
        {"force push", Flag::forcePush, "confirmDialog.forcePush.confirm", pushes, "push(origin, refs/heads/main:refs/heads/main, false, true"},
        {"no force push", Flag::forcePush, "global.cancel", pushes, ""},
        {"forced abort", Flag::forceAbortMerge, "confirmDialog.forceAbortMerge.confirm", resets,
         "reset(ORIG_HEAD, hard)"},
        {"no forced abort", Flag::forceAbortMerge, "global.cancel", resets, ""},
        {"rebase after a rejected pull", Flag::pullRejected, "confirmDialog.pullRejected.rebase", rebases,
         "rebase(none, origin/main)"},
        {"merge after a rejected pull", Flag::pullRejected, "confirmDialog.pullRejected.merge", merges,
         "merge(origin/main, true)"},
        {"reset after a rejected pull", Flag::pullRejected, "confirmDialog.pullRejected.resetToRemote", resets,
         "reset(origin/main, hard)"},
        {"nothing after a rejected pull", Flag::pullRejected, "global.cancel", merges, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w(2);
        // Scripted before the flag is raised, so the fake already reports a merge in progress when
        // the forced abort asks; that row expects a hard reset to ORIG_HEAD.
        w.s.fake->on(&Protocol::conflictOperation).returns(kelvane::ConflictOperation::merge);
        RepositoryUIState& ui = w.session().uiState();
        QString name;
        // Raising the flag is what opens the box; the object name set alongside is how the box is
        // found in the hosts afterwards.
        switch (c.flag) {
        case Flag::forcePush:
            ui.setShowForcePush(true);
            name = QStringLiteral("forcePushConfirmation");
            break;
        case Flag::forceAbortMerge:
            ui.setShowForceAbortMerge(true);
            name = QStringLiteral("forceAbortMergeConfirmation");
            break;
        case Flag::pullRejected:
            ui.setShowPullRejected(true);
            name = QStringLiteral("pullRejectedQuestion");
            break;
        }
        std::vector<QMessageBox*> open;
        for (const auto& host : w.hosts) {
            if (auto* box = shownChild<QMessageBox>(host->widget, name)) open.push_back(box);
        }
        // Both hosts watch the same flags, yet only one of them may put up the box.
        ASSERT_EQ(open.size(), 1u);
        QMessageBox* box = open.front();
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        QAbstractButton* button = nullptr;
        // Matched by the localized text, the same key the row names, so a button with a wrong
        // label is not found and the row fails below.
        for (QAbstractButton* candidate : box->buttons()) {
            if (candidate->text() == Localized(QString::fromLatin1(c.button))) button = candidate;
        }
        ASSERT_NE(button, nullptr);
        if (c.flag == Flag::pullRejected) {
            EXPECT_FALSE(box->text().isEmpty()) << "the title is always shown";
            // Rebase, merge, reset and cancel.
            EXPECT_EQ(box->buttons().size(), 4);
        }
        EXPECT_TRUE(nemora::testing::clickThroughWindow(button));

        // All three flags have to be down after any answer, cancel included. One left up would
        // keep its question pending.
        EXPECT_FALSE(ui.showForcePush() || ui.showForceAbortMerge() || ui.showPullRejected());
        // Checked on both hosts, so the second one cannot bring up the question the first has just
        // closed.
        for (const auto& host : w.hosts) EXPECT_EQ(shownChild<QMessageBox>(host->widget, name), nullptr);
        // With no call expected there is nothing to wait for, so the queue is drained once and the
        // record must still be empty. Otherwise the loop runs until the asynchronous call has been
        // recorded.
        if (c.expected.empty()) {
            drainEvents();
            EXPECT_TRUE(c.calls(*w.s.fake).empty());
        } else {
            ASSERT_TRUE(processEventsUntil([&] { return !c.calls(*w.s.fake).empty(); }));
            EXPECT_EQ(c.calls(*w.s.fake).front().substr(0, c.expected.size()), c.expected);
        }
        // Only the end of a stored action is reported to the host, so neither answering nor
        // cancelling these boxes may move the count.
        EXPECT_EQ(w.finished(), 0) << "the follow-ups are not the pending action";
    }
}

TEST(ConfirmationDialogsControllerTest, ThePullQuestionMarksTheResetDestructive) {
    Window w(1);
    w.session().uiState().setShowPullRejected(true);
    QMessageBox* box = shownChild<QMessageBox>(w.hosts.front()->widget, QStringLiteral("pullRejectedQuestion"));
    ASSERT_NE(box, nullptr);
    for (QAbstractButton* button : box->buttons()) {
        const bool reset = button->text() == Localized(QStringLiteral("confirmDialog.pullRejected.resetToRemote"));
        // Comparing the two booleans checks both directions at once: the reset button has the
        // destructive role, and none of the other buttons has it.
        EXPECT_EQ(box->buttonRole(button) == QMessageBox::DestructiveRole, reset);
    }
    // Escape is "no".
    QTest::keyClick(box, Qt::Key_Escape);
    // Escape has to lower the flag just as the cancel button does, or the question would count as
    // still open.
    EXPECT_FALSE(w.session().uiState().showPullRejected());
}

}  // namespace confirmation_dialogs_controller_tests
