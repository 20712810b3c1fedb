// Every stash action over real git, as the menus, the drop dialog and the
// commit detail start it: a stash pushed in a terminal after the row was
// chosen never turns the action onto another stash, a stash dropped there is
// reported and nothing changes, and an apply or pop that stops on conflicts
// shows the conflict state with the message of the stash it applied.
#include "Core/Domain/CommitContext.h"
#include "Core/Domain/CommitContextSource.h"
#include "Core/Git/RepositoryActions.h"
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Managers/StashManager.h"
#include "Core/Managers/WorkingTreeManager.h"
#include "Features/CommitDetail/CommitViewModel.h"
#include "Features/Confirmations/PendingConfirmationAction.h"
#include "Features/Confirmations/PendingConfirmationStore.h"
#include "Features/ContextMenus/CommitContextMenu.h"
#include "Features/WorkingTree/CommitSectionViewModel.h"
#include "Features/WorkingTree/WorkingTreeViewModel.h"
#include <kelvane/GitCommand/GitError.h>
#include "Support/FakeCommitMessageGenerator.h"
#include "Support/GitFixture.h"
#include "Support/GitSessionWorld.h"
#include "Support/TaskWait.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace stash_actions_git_tests {

using namespace nemora;
using kelvane::testing::GitFixture;
using nemora::testing::drainEvents;
using nemora::testing::processEventsUntil;
using nemora::testing::waitForTask;

namespace {

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// One open window over a repository whose only stash ("chosen") holds an
// edit of the committed f and an untracked u.
struct StashScene : nemora::testing::GitSessionWorld {
    StashScene() {
        fixture.commitFile("f", "base\n", "base");
        fixture.write("f", "chosen\n");
        fixture.write("u", "chosen untracked\n");
        fixture.gitOK({"stash", "push", "-q", "--include-untracked", "-m", "chosen"});
        chosen = firstLine(fixture.gitOK({"rev-parse", "stash@{0}"}));
    }
    ~StashScene() {
        detail.reset();
        if (session) session->shutdown();
        drainEvents();
    }

    void open() {
        openStarted();
        waitForTask(session->context().stashManager().loadStashes());
        detail = std::make_unique<CommitViewModel>(*session);
    }

    // What the terminal does while the window shows its list.
    std::string terminalPush() {
        fixture.write("f", "newer\n");
        fixture.write("u", "newer untracked\n");
        fixture.gitOK({"stash", "push", "-q", "--include-untracked", "-m", "newer"});
        return firstLine(fixture.gitOK({"rev-parse", "stash@{0}"}));
    }
    std::string stashList() const { return fixture.gitOK({"stash", "list", "--format=%H"}); }

    std::string chosen;
    std::unique_ptr<CommitViewModel> detail;
};

}  // namespace

TEST(StashActionsGitTest, EveryActionReachesTheChosenStashOrSaysItIsGone) {
    enum class Act { drop, pop, apply, applyStashedFile, detailRestore };
    struct Case {
        const char* name;
        Act act;
        bool chosenStays;
        std::string fileAfter;
    };
    const std::vector<Case> cases{
        {"drop, confirmed", Act::drop, false, "base\n"},
        {"pop", Act::pop, false, "chosen\n"},
        {"apply", Act::apply, true, "chosen\n"},
        {"apply stashed file", Act::applyStashedFile, true, "chosen\n"},
        {"restore from the detail", Act::detailRestore, true, "chosen\n"},
    };
    for (const auto& c : cases) {
        for (const bool droppedInTerminal : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (droppedInTerminal ? ", dropped in a terminal" : ""));
            StashScene s;
            s.open();
            RepositorySession& session = *s.session;

            // The row is chosen: its menu, its drop dialog, its detail.
            const CommitContext context = session.context().resolveCommitContext(
                s.chosen, CommitContextSource{CommitContextSource::CommitRow{}});
            ASSERT_EQ(context, CommitContext{CommitContext::Stash{s.chosen}});
            const std::string id = std::get<CommitContext::Stash>(context.value).id;
            PendingConfirmationStore store;
            for (const MenuItem& item : CommitContextMenu{context, &session, store}.items()) {
                if (item.title.key == QStringLiteral("confirmDialog.dropStash.confirm")) item.trigger();
            }
            ASSERT_TRUE(store.value().has_value());
            session.selection().setSelectedCommitId(s.chosen);
            waitForTask(s.detail->selectCommit());
            ASSERT_TRUE(s.detail->isStashCommit());

            // The terminal pushes a stash (and drops the chosen one) while
            // the dialog is open and the pane shows the chosen stash.
            const std::string newer = s.terminalPush();
            if (droppedInTerminal) s.fixture.gitOK({"stash", "drop", "-q", "stash@{1}"});
            const std::string listBefore = s.stashList();

            switch (c.act) {
                case Act::drop:
                    waitForTask(store.value()->perform(session.actions()));
                    break;
                case Act::pop:
                    waitForTask(session.actions().popStash(id, AnalyticsSource::contextMenu));
                    break;
                case Act::apply:
                    waitForTask(session.actions().applyStash(id, AnalyticsSource::contextMenu));
                    break;
                case Act::applyStashedFile:
                    waitForTask(s.detail->applyStashFile("f"));
                    break;
                case Act::detailRestore:
                    waitForTask(s.detail->applyStashFiles({"f", "u"}));
                    break;
            }
            drainEvents();

            if (droppedInTerminal) {
                ASSERT_EQ(s.alerts.errorsOf<kelvane::GitError>().size(), 1u);
                EXPECT_EQ(s.alerts.errorsOf<kelvane::GitError>().front().kind(), kelvane::GitError::Case::stashGone);
                EXPECT_EQ(s.stashList(), listBefore);
                EXPECT_EQ(s.fixture.read("f"), "base\n");
                EXPECT_EQ(s.fixture.gitOK({"status", "--porcelain"}), "");
                continue;
            }
            EXPECT_EQ(s.alerts.shownCount(), 0) << s.alerts.messages().join(QStringLiteral("; ")).toStdString();
            EXPECT_EQ(s.stashList(), c.chosenStays ? newer + "\n" + s.chosen + "\n" : newer + "\n")
                << "the newer stash is never touched";
            EXPECT_EQ(s.fixture.read("f"), c.fileAfter);
        }
    }
}

TEST(StashActionsGitTest, AConflictingApplyOrPopShowsTheConflictWithTheAppliedStashsMessage) {
    for (const bool pop : {false, true}) {
        SCOPED_TRACE(pop ? "pop" : "apply");
        StashScene s;
        // A newer stash whose message must not reach the composer, and a
        // commit that conflicts with the chosen one.
        s.fixture.write("g", "other\n");
        s.fixture.gitOK({"stash", "push", "-q", "--include-untracked", "-m", "someone else's work"});
        s.fixture.commitFile("f", "committed\n", "conflicting");
        s.open();
        const std::string listBefore = s.stashList();
        auto composer = std::make_unique<CommitSectionViewModel>(
            *s.session, std::make_shared<nemora::testing::FakeCommitMessageGenerator>(), [] { return 2; });
        CommitSectionViewModel* composerModel = composer.get();
        WorkingTreeViewModel workingTree(*s.session, std::move(composer));

        RepositoryActions& actions = s.session->actions();
        if (pop) {
            waitForTask(actions.popStash(s.chosen, AnalyticsSource::contextMenu));
        } else {
            waitForTask(actions.applyStash(s.chosen, AnalyticsSource::contextMenu));
        }
        ASSERT_TRUE(processEventsUntil([&] { return s.session->context().isInConflictMode(); }));
        waitForTask(workingTree.loadWorkingTree());
        drainEvents();

        EXPECT_EQ(s.alerts.shownCount(), 0) << s.alerts.messages().join(QStringLiteral("; ")).toStdString();
        EXPECT_TRUE(s.session->context().workingTreeManager().hasUnmergedFiles());
        EXPECT_TRUE(workingTree.isStashConflict());
        EXPECT_EQ(composerModel->commitMessage(), QStringLiteral("chosen"));
        // A pop that stopped keeps its stash, and the list still shows it.
        EXPECT_EQ(s.stashList(), listBefore);
        EXPECT_TRUE(s.session->context().stashManager().isStashCommit(s.chosen));
    }
}

}  // namespace stash_actions_git_tests
