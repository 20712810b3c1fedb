// The pending action's dialog texts, what confirming each case runs, and the
// store's create-form flag.
#include "Features/Confirmations/PendingConfirmationAction.h"

#include "Core/Git/RepositorySession.h"
#include "Features/Confirmations/PendingConfirmationStore.h"
#include "Support/ScriptedSession.h"
#include "Support/TaskWait.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace pending_confirmation_action_tests {

using namespace nemora;
using kelvane::RefType;
using nemora::testing::ScriptedSession;
using nemora::testing::waitForTask;
using Pending = PendingConfirmationAction;
using Protocol = kelvane::GitRepositoryProtocol;

namespace {

// "key" or "key(argument)", and "-" for no text.
std::string keyOf(const std::optional<TextKey>& text) {
    // Gives each text a compact form that a table row can state in full, so a missing argument or
    // one in the wrong place shows up as a string difference.
    if (!text) return "-";
    std::string out = text->key.toStdString();
    // Two arguments are joined by a comma, as in "confirmDialog.checkoutAndReset.title(feature,
    // origin/feature)".
    if (!text->arguments.isEmpty()) out += "(" + text->arguments.join(QStringLiteral(", ")).toStdString() + ")";
    return out;
}

}  // namespace

// Checks the text keys and their arguments for each kind of action, then some finished sentences,
// and last how two actions compare.
TEST(PendingConfirmationActionTest, EachCaseAsksItsOwnQuestion) {
    struct Case {
        Pending action;
        // title, message, confirm; empty: no dialog at all.
        std::vector<std::string> texts;
    };
    // Every question names what it acts on: the stash by its message (its
    // short id while it is not known), the branch or tag by its name.
    const std::vector<Case> cases = {
        {Pending::CreateBranch{std::nullopt}, {}},
        {Pending::CreateTag{"c1"}, {}},
        {Pending::DropStash{"s1abcdef0123"},
         {"confirmDialog.dropStash.title(s1abcde)", "confirmDialog.dropStash.message", "confirmDialog.dropStash.confirm"}},
        {Pending::DeleteBranch{"topic"},
         {"confirmDialog.deleteBranch.title(topic)", "confirmDialog.deleteBranch.message",
          "confirmDialog.deleteBranch.confirm"}},
        {Pending::DeleteTag{"v1"},
         {"confirmDialog.deleteTag.title(v1)", "confirmDialog.deleteTag.message", "confirmDialog.deleteTag.confirm"}},
        {Pending::DeleteRemoteBranch{"origin/topic", "c2"},
         {"confirmDialog.deleteRemoteBranch.title(origin/topic)", "confirmDialog.deleteRemoteBranch.message",
          "confirmDialog.deleteRemoteBranch.confirm"}},
        {Pending::DeleteRemoteTag{"v1"},
         {"confirmDialog.deleteRemoteTag.title(v1)", "confirmDialog.deleteRemoteTag.message",
          "confirmDialog.deleteRemoteTag.confirm"}},
        // The message names the branch it resets, not the ref it resets to.
        {Pending::ResetToRemote{"c3", "main"},
         {"confirmDialog.resetToRemote.title", "confirmDialog.resetToRemote.message(main)",
          "confirmDialog.resetToRemote.confirm"}},
        {Pending::CheckoutAndResetToRemote{"feature", "origin/feature"},
         {"confirmDialog.checkoutAndReset.title(feature, origin/feature)",
          "confirmDialog.checkoutAndReset.message(feature, origin/feature)",
          "confirmDialog.checkoutAndReset.confirm"}},
        // The switch that clashed names its target.
        {Pending::CarryChanges{CarryRequest{CarryRequest::Kind::checkoutMatchingRemote, "main", "upstream/main"}},
         {"confirmDialog.carryChanges.title(upstream/main)", "confirmDialog.carryChanges.message(upstream/main)",
          "confirmDialog.carryChanges.confirm"}},
    };
    for (const Case& c : cases) {
        // Called without a stash message, so the drop row falls back to the id cut to seven
        // characters: s1abcdef0123 becomes s1abcde.
        const auto content = c.action.confirmation();
        // Rows with a dialog list three texts, so index 1 is the message key; the empty rows are
        // caught first.
        SCOPED_TRACE(c.texts.empty() ? "no dialog" : c.texts[1]);
        // Having no dialog and being a create case go together: these actions are answered in the
        // create form, and every row with texts must say false to isCreateRef().
        if (c.texts.empty()) {
            EXPECT_EQ(content, std::nullopt);
            EXPECT_TRUE(c.action.isCreateRef());
            continue;
        }
        ASSERT_TRUE(content);
        EXPECT_FALSE(c.action.isCreateRef());
        EXPECT_EQ((std::vector<std::string>{keyOf(content->title), keyOf(content->message), keyOf(content->confirmTitle)}),
                  c.texts);
    }
    // Once the message is passed in it replaces the id. The angle brackets are there to show that
    // it reaches the title character for character, not altered as markup.
    const auto stash = Pending(Pending::DropStash{"s1"}).confirmation(std::string("WIP on main: fix <b>"));
    ASSERT_TRUE(stash);
    EXPECT_EQ(stash->title.content, QStringLiteral("Drop the stash \u201cWIP on main: fix <b>\u201d?"));
    EXPECT_EQ(Pending(Pending::DeleteRemoteBranch{"upstream/topic", "c2"}).confirmation()->title.content,
              QStringLiteral("Delete the remote branch \u201cupstream/topic\u201d?"));
    // Equality takes in both the kind and the payload: the same name under another kind differs,
    // and so does another name under the same kind. The store relies on this to decide whether a
    // new value is a change.
    EXPECT_NE(Pending(Pending::DeleteBranch{"x"}), Pending(Pending::DeleteTag{"x"}));
    EXPECT_NE(Pending(Pending::DeleteBranch{"x"}), Pending(Pending::DeleteBranch{"y"}));
    EXPECT_EQ(Pending(Pending::DropStash{"s2"}), Pending(Pending::DropStash{"s2"}));
    EXPECT_NE(Pending(Pending::DropStash{"s1"}), Pending(Pending::DropStash{"s2"}));
}

// Performs each action directly, with no dialog or host in between, and reads from the fake which
// call it ended in.
TEST(PendingConfirmationActionTest, PerformRunsExactlyTheConfirmedCallOnItsPayload) {
    struct Case {
        Pending action;
        // The engine call it ends in; empty: none.
        std::string call;
    };
    const std::vector<Case> cases = {
        {Pending::CreateBranch{"main"}, ""},
        {Pending::CreateTag{"main"}, ""},
        {Pending::DropStash{"s2"}, "stashDrop(s2)"},
        {Pending::DeleteBranch{"topic"}, "deleteBranch(topic, true)"},
        {Pending::DeleteTag{"v1"}, "deleteTag(v1)"},
        // The remote's prefix reaches the engine unchanged.
        {Pending::DeleteRemoteBranch{"origin/topic", "c2"}, "deleteRemoteBranch(origin/topic, c2)"},
        {Pending::DeleteRemoteTag{"v1"}, "deleteRemoteTag(v1, origin)"},
        {Pending::ResetToRemote{"c3", "main"}, "reset(c3, hard)"},
        {Pending::CheckoutAndResetToRemote{"feature", "origin/feature", "c1"}, "executeWorkflow"},
        {Pending::CarryChanges{CarryRequest{CarryRequest::Kind::checkout, "topic", {}}}, "checkoutBranch(topic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call.empty() ? "create" : c.call);
        // A new session for every row, so the recorded calls belong to this action alone.
        ScriptedSession s;
        s.ref("c1", "main", RefType::localBranch).ref("c1", "topic", RefType::localBranch).current("main", "c1");
        // Three entries with the dropped one last, so a drop that took the top of the list instead
        // of the id s2 would be noticed.
        s.fake->on(&Protocol::getStashes).returns({kelvane::Stash{"s0", 0, "a", {}}, kelvane::Stash{"s1", 1, "b", {}},
                                                   kelvane::Stash{"s2", 2, "c", {}}});
        RepositorySession& session = s.open();
        // The calls are read only after the task is done; before that the record could still be
        // incomplete.
        waitForTask(c.action.perform(session.actions()));
        std::vector<std::string> writes;
        for (const auto& call : s.fake->calls()) {
            // The rfind with position 0 is a "starts with" test, so getStashes is skipped while
            // deleteTag is kept. resolveCommit only reads as well but lacks the prefix, so it is
            // named separately.
            if (call.operation.rfind("get", 0) != 0 && call.operation != "resolveCommit") writes.push_back(call.text());
        }
        // Confirming is not what creates a branch or tag, so performing a create case may read but
        // must not write.
        if (c.call.empty()) {
            EXPECT_TRUE(writes.empty());
            continue;
        }
        ASSERT_FALSE(writes.empty());
        // Only the start of the first write is compared. That lets rows such as "executeWorkflow"
        // or "checkoutBranch(topic" leave the remaining arguments open.
        EXPECT_EQ(writes.front().substr(0, c.call.size()), c.call);
        EXPECT_EQ(s.alerts.shownCount(), 0);
    }
}

// The flag is derived from the stored value: it reads true for create cases only. Writing true
// changes nothing in any row, while writing false empties the store, even when a delete is pending
// and the flag was already false.
TEST(PendingConfirmationStoreTest, CreateFormFlagOpensForCreateCasesAndClosingClears) {
    struct Case {
        std::optional<Pending> stored;
        bool presenting;
        bool write;
        std::optional<Pending> after;
    };
    const std::vector<Case> cases = {
        {std::nullopt, false, true, std::nullopt},
        {std::nullopt, false, false, std::nullopt},
        {Pending::CreateBranch{std::nullopt}, true, true, Pending::CreateBranch{std::nullopt}},
        {Pending::CreateTag{"c1"}, true, false, std::nullopt},
        {Pending::DeleteTag{"v1"}, false, true, Pending::DeleteTag{"v1"}},
        {Pending::DeleteTag{"v1"}, false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        PendingConfirmationStore store;
        store.setValue(c.stored);
        EXPECT_EQ(store.isPresentingCreateRef(), c.presenting);
        // For CreateTag "c1", writing false is the form being closed, and the value goes with it;
        // for CreateBranch, writing true leaves the value as it was.
        store.setPresentingCreateRef(c.write);
        EXPECT_EQ(store.value(), c.after);
    }

    // Equal values notify nobody; a newer one replaces what was pending.
    PendingConfirmationStore store;
    QSignalSpy changes(&store, &PendingConfirmationStore::valueChanged);
    store.pend(Pending::DeleteTag{"v1"});
    store.pend(Pending::DeleteTag{"v1"});
    store.pend(Pending::DeleteBranch{"v1"});
    // Three calls give two signals: the first DeleteTag and the DeleteBranch. The repeated
    // DeleteTag equals what is stored and is silent, while the last one counts as a change
    // although its name is "v1" too.
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(store.value(), std::optional<Pending>(Pending::DeleteBranch{"v1"}));
}

}  // namespace pending_confirmation_action_tests
