// The working-tree header over real git: what stash and discard act on with
// and without Alt, which confirmation comes first, that an open confirmation
// keeps the scope it showed, and the header's state for real operations.
#include "Features/WorkingTree/WorkingTreeHeader.h"

#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Utilities/Localized.h"
#include "DesignSystem/Components/SecondaryButton.h"
#include "DesignSystem/HiddenShortcut.h"
#include "Features/WorkingTree/UnstagedFilesListView.h"
#include "Features/WorkingTree/WorkingTreeCoordinator.h"
#include "Features/WorkingTree/WorkingTreeViewModel.h"
#include "Support/GitFixture.h"
#include "Support/GitSessionWorld.h"
#include "Support/NamedChild.h"
#include "Support/RecordingFileOpener.h"
#include "Support/TaskWait.h"
#include "Support/WindowClick.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace working_tree_header_git_tests {

using namespace nemora;
using kelvane::testing::GitFixture;
using nemora::testing::drainEvents;
using nemora::testing::processEventsUntil;
using nemora::testing::waitForTask;

namespace {

// Only trailing line ends go. A leading blank must stay, since porcelain status uses it as a
// column: " M a.txt\n" becomes " M a.txt", not "M a.txt".
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// A repository with a committed a.txt and b.txt; a.txt changed, b.txt
// changed and staged, c.txt untracked.
struct Scene : nemora::testing::GitSessionWorld {
    // Both files need a commit first, so that a later edit counts as a change to a tracked file
    // and a discard has content to go back to.
    Scene() {
        fixture.commitFile("a.txt", "a\n", "a");
        fixture.commitFile("b.txt", "b\n", "b");
    }
    // The window goes first because its header works on the model, and the model on the session. A
    // Scene whose session was never made skips the shutdown. The last drain lets work queued by
    // the shutdown run while the other members still exist.
    ~Scene() {
        window.reset();
        if (session) session->shutdown();
        drainEvents();
    }

    void dirty(bool withUnstaged = true) {
        if (withUnstaged) {
            fixture.write("a.txt", "a changed\n");
            fixture.write("c.txt", "new\n");
        }
        fixture.write("b.txt", "b changed\n");
        fixture.gitOK({"add", "b.txt"});
    }

    // Tests change the files before calling this, so the header comes up with its counts already
    // right. A failed ASSERT here leaves only this method, not the test that called it.
    void open() {
        openStarted();
        model = std::make_unique<WorkingTreeViewModel>(*session);
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        header = new WorkingTreeHeader(*model, window.get());
        // Gives the keyboard focus a place outside the header, which the Ctrl+Backspace test
        // needs.
        field = new QLineEdit(window.get());
        layout->addWidget(header);
        layout->addWidget(field);
        // confirm() waits on this counter to learn that the header has finished its discard.
        QObject::connect(header, &WorkingTreeHeader::discardFinished, [this] { ++destroyed; });
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // Alt as the key monitors see it, sent to what has the focus (the
    // dialog while one is open).
    void alt(bool down) {
        // An open dialog holds the focus, so the key reaches the dialog and not the header behind
        // it. With no focus at all the window itself gets the event.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        // The press carries no Alt modifier and the release still carries it, so the modifier
        // flags alone say the opposite of the key's new state. The key and the event type are what
        // tell.
        QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Alt,
                        down ? Qt::NoModifier : Qt::AltModifier);
        QApplication::sendEvent(target, &event);
    }

    // Gives an empty string when no dialog is open, so a comparison with either title then fails
    // instead of crashing.
    QString dialogTitle() const {
        return header->findChild<ConfirmationDialog*>(QStringLiteral("openDialog"))
                   ? header->findChild<ConfirmationDialog*>(QStringLiteral("openDialog"))->text()
                   : QString();
    }

    // Answers the open dialog and waits for the git work it starts to end,
    // not only for the dialog to go.
    void confirm() {
        ASSERT_NE(header->findChild<ConfirmationDialog*>(QStringLiteral("openDialog")), nullptr);
        // Taken before the click, because the git work may end while the click's events are still
        // being handled. Waiting for a higher count then cannot miss it.
        const auto completed = analytics.count("git_operation_completed");
        EXPECT_TRUE(nemora::testing::clickThroughWindow(
            header->findChild<ConfirmationDialog*>(QStringLiteral("openDialog"))->confirmButton()));
        // The counter starts at zero and is never reset, so confirm() serves one discard per
        // Scene.
        ASSERT_TRUE(processEventsUntil([&] { return destroyed == 1; }, std::chrono::seconds(30)));
        ASSERT_TRUE(processEventsUntil([&] { return analytics.count("git_operation_completed") > completed; },
                                       std::chrono::seconds(30)));
    }

    SecondaryButton* stashButton() const {
        return &nemora::testing::namedChild<SecondaryButton>(header, QStringLiteral("stashButton"));
    }
    SecondaryButton* discardButton() const {
        return &nemora::testing::namedChild<SecondaryButton>(header, QStringLiteral("discardButton"));
    }

    // The first column is the index and the second the working tree: "M  b.txt" is staged only, "
    // M a.txt" unstaged only. A clean repository gives an empty string.
    std::string status() const { return trimmed(fixture.gitOK({"status", "--porcelain"})); }
    // Reads the started event, not the completed one. A missing event or property gives an empty
    // string, which matches none of the sources the tests expect.
    QString lastSource() const {
        const auto event = analytics.last("git_operation_started");
        const auto source = event ? event->properties.value("source") : std::nullopt;
        return source ? source->primitiveValue().toString() : QString();
    }
    QString lastOperation() const {
        const auto event = analytics.last("git_operation_started");
        const auto operation = event ? event->properties.value("operation") : std::nullopt;
        return operation ? operation->primitiveValue().toString() : QString();
    }

    std::unique_ptr<WorkingTreeViewModel> model;
    std::unique_ptr<QWidget> window;
    WorkingTreeHeader* header = nullptr;
    QLineEdit* field = nullptr;
    // How many times discardFinished has fired in this Scene.
    int destroyed = 0;
};

// titleAll belongs to the scope that includes staged files, titlePartial to the unstaged files
// alone. The tests tell the two scopes apart by these words.
const QString titleAll = Localized(QStringLiteral("confirmDialog.discardWorkingTree.titleAll"));
const QString titlePartial = Localized(QStringLiteral("confirmDialog.discardWorkingTree.titlePartial"));

}  // namespace

// The number on the button is the number of files the stash will take, so each run checks the
// count first and then what git has left.
TEST(WorkingTreeHeaderGitTest, StashTakesTheUnstagedFilesAndWithAltTheStagedToo) {
    for (const bool withAlt : {false, true}) {
        SCOPED_TRACE(withAlt ? "with Alt" : "plain");
        Scene s;
        s.fixture.commitFile("d.txt", "d\n", "d");
        s.dirty();
        // Without the untracked c.txt, the unstaged side is a.txt and d.txt, both tracked, which
        // makes the 2 below. The staged b.txt makes it 3 with Alt.
        std::filesystem::remove(s.fixture.repo() / "c.txt");
        s.fixture.write("d.txt", "d changed\n");
        s.open();
        EXPECT_EQ(s.stashButton()->title(), std::optional<QString>("2"));
        // Alt is never released here, so it still counts as held when the click arrives.
        if (withAlt) s.alt(true);
        EXPECT_EQ(s.stashButton()->title(), std::optional<QString>(withAlt ? "3" : "2"));
        EXPECT_TRUE(nemora::testing::clickThroughWindow(s.stashButton()));
        ASSERT_TRUE(processEventsUntil([&] { return s.analytics.count("git_operation_completed") == 1; }))
            << s.analytics.names().join(QStringLiteral(", ")).toStdString() << " alerts " << s.alerts.messages().join(QStringLiteral(", ")).toStdString();
        drainEvents();
        // A stash records the whole index either way; what it takes away is what counts.
        EXPECT_EQ(trimmed(s.fixture.gitOK({"stash", "list"})).empty(), false);
        // The plain stash puts a.txt and d.txt back and leaves b.txt staged. With Alt all three
        // are taken and the status is empty.
        EXPECT_EQ(s.status(), withAlt ? "" : "M  b.txt");
        EXPECT_EQ(s.lastSource(), "button");
    }
}

// Each case opens the confirmation in its own way, then checks the title, that nothing has
// happened yet, and what git and the analytics show after the answer.
TEST(WorkingTreeHeaderGitTest, EachDiscardAsksWithItsScopeAndDoesExactlyThat) {
    enum class Ask { click, clickWithAlt, ctrlBackspace };
    // One way to ask, with the title it must show, the status it must leave, and the operation and
    // source it must report.
    struct Case {
        std::string name;
        Ask ask;
        QString title;
        std::string statusAfter;
        QString operation;
        QString source;
    };
    const std::vector<Case> cases{
        {"the button", Ask::click, titlePartial, "M  b.txt", "discard_unstaged", "button"},
        {"the button with Alt", Ask::clickWithAlt, titleAll, "", "discard_all", "button"},
        {"Ctrl+Backspace", Ask::ctrlBackspace, titleAll, "", "discard_all", "keyboard_shortcut"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.dirty();
        s.open();
        switch (c.ask) {
            case Ask::click:
                EXPECT_TRUE(nemora::testing::clickThroughWindow(s.discardButton()));
                break;
            case Ask::clickWithAlt:
                s.alt(true);
                EXPECT_TRUE(nemora::testing::clickThroughWindow(s.discardButton()));
                break;
            case Ask::ctrlBackspace:
                // The chord needs the focus inside the header. In the text field the same keys
                // would delete a word.
                s.discardButton()->setFocus();
                QTest::keyClick(s.discardButton(), Qt::Key_Backspace, Qt::ControlModifier);
                break;
        }
        ASSERT_NE(s.header->findChild<ConfirmationDialog*>(QStringLiteral("openDialog")), nullptr);
        EXPECT_EQ(s.dialogTitle(), c.title);
        // Runs whatever the click queued, so that a discard started too early would show in the
        // status below.
        drainEvents();
        EXPECT_NE(s.status(), c.statusAfter) << "nothing discarded before the answer";
        s.confirm();
        // The partial discard restores a.txt and removes the untracked c.txt, and leaves "M
        // b.txt". The full one clears b.txt as well.
        EXPECT_EQ(s.status(), c.statusAfter);
        EXPECT_EQ(s.analytics.count("git_operation_started"), 1) << "one answer, one discard";
        EXPECT_EQ(s.lastOperation(), c.operation);
        EXPECT_EQ(s.lastSource(), c.source);
        // In the Alt case the key was never released, yet the header must be back in its unstaged
        // form once the discard is done.
        EXPECT_FALSE(s.header->isAllVariant());
        EXPECT_FALSE(s.model->showDestructiveAlert());
        EXPECT_EQ(s.alerts.shownCount(), 0);
    }
}

// The scope is settled when the dialog opens. If it followed the key afterwards, an answer to the
// partial question could also discard staged work, or the reverse.
TEST(WorkingTreeHeaderGitTest, AltMovingUnderAnOpenConfirmationChangesNeitherItsWordsNorItsScope) {
    for (const bool heldAtOpen : {false, true}) {
        SCOPED_TRACE(heldAtOpen ? "Alt released after opening" : "Alt pressed after opening");
        Scene s;
        s.dirty();
        s.open();
        if (heldAtOpen) s.alt(true);
        EXPECT_TRUE(nemora::testing::clickThroughWindow(s.discardButton()));
        const QString shown = s.dialogTitle();
        EXPECT_EQ(shown, heldAtOpen ? titleAll : titlePartial);
        // Moves the key to the other state while the dialog is open: pressed if it was up at
        // opening, released if it was down.
        s.alt(!heldAtOpen);
        drainEvents();
        EXPECT_EQ(s.dialogTitle(), shown);
        // The answer discards what the words said.
        s.confirm();
        // Opened with Alt, the discard takes everything although Alt is up by now. Opened without
        // it, the staged b.txt survives although Alt is down.
        EXPECT_EQ(s.status(), heldAtOpen ? "" : "M  b.txt");
    }
}

// Alt goes down and never comes up in this test, so it is the cancel itself that must reset the
// buttons.
TEST(WorkingTreeHeaderGitTest, CancellingReturnsTheButtonsToTheUnstagedForm) {
    Scene s;
    s.dirty();
    s.open();
    s.alt(true);
    EXPECT_EQ(s.discardButton()->iconName(), std::optional<QString>("exclamationmark.triangle.fill"));
    EXPECT_TRUE(nemora::testing::clickThroughWindow(s.discardButton()));
    EXPECT_TRUE(nemora::testing::clickThroughWindow(
        s.header->findChild<ConfirmationDialog*>(QStringLiteral("openDialog"))->cancelButton()));
    drainEvents();
    EXPECT_FALSE(s.header->isAllVariant());
    EXPECT_EQ(s.discardButton()->iconName(), std::optional<QString>("trash.fill"));
    // Counts a.txt and c.txt, the unstaged files; b.txt no longer counts.
    EXPECT_EQ(s.discardButton()->title(), std::optional<QString>("2"));
    EXPECT_FALSE(s.model->showDestructiveAlert());
    EXPECT_EQ(s.status(), " M a.txt\nM  b.txt\n?? c.txt");
}

TEST(WorkingTreeHeaderGitTest, OnlyStagedChangesNeedAltAndCtrlBackspaceNeverTakesATextFieldsKey) {
    Scene s;
    // Only b.txt is changed, and it is staged, so the unstaged scope is empty.
    s.dirty(false);
    s.open();
    EXPECT_FALSE(s.discardButton()->isEnabled());
    // Called directly because the disabled button could not be clicked. The method has to refuse
    // by itself, even though a staged file exists.
    s.header->askToDiscardAll();
    EXPECT_EQ(s.header->findChild<ConfirmationDialog*>(QStringLiteral("openDialog")), nullptr)
        << "nothing unstaged: the chord does nothing";

    s.alt(true);
    EXPECT_TRUE(s.discardButton()->isEnabled());
    // The one file is the staged b.txt, which only the Alt scope includes.
    EXPECT_EQ(s.discardButton()->title(), std::optional<QString>("1"));
    s.alt(false);

    // With unstaged changes, a focused text field keeps Ctrl+Backspace.
    s.fixture.write("a.txt", "a changed\n");
    // The model must know of the unstaged a.txt before the key is sent. Otherwise the chord would
    // do nothing anyway, and a missing dialog would prove nothing about the text field.
    waitForTask(s.model->loadWorkingTree());
    s.field->setText(QStringLiteral("two words"));
    s.field->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), s.field);
    QTest::keyClick(s.field, Qt::Key_Backspace, Qt::ControlModifier);
    drainEvents();
    EXPECT_EQ(s.header->findChild<ConfirmationDialog*>(QStringLiteral("openDialog")), nullptr);
    // The field has handled the chord as its own command: the last word is gone and the blank
    // before it stays.
    EXPECT_EQ(s.field->text(), QStringLiteral("two "));
}

// Each case brings a repository into a state with real git commands, then reads the content the
// header derives from it.
TEST(WorkingTreeHeaderGitTest, TheHeaderShowsTheStateOfRealOperations) {
    struct Case {
        std::string name;
        std::function<void(GitFixture&)> setup;
        bool detached;
        QString label;  // empty: the line counts
        bool buttons;
    };
    // Both branches rewrite the one line of a.txt that the Scene committed, so joining them must
    // conflict. The last command goes through git() and not gitOK(), because a merge or
    // cherry-pick that stops on a conflict exits with an error.
    auto conflict = [](GitFixture& f, const std::vector<std::string>& command) {
        f.gitOK({"checkout", "-q", "-b", "topic"});
        f.commitFile("a.txt", "topic\n", "topic");
        f.gitOK({"checkout", "-q", "main"});
        f.commitFile("a.txt", "main\n", "main");
        f.git(command);
    };
    const std::vector<Case> cases{
        {"on a branch", [](GitFixture& f) { f.write("a.txt", "changed\n"); }, false, {}, true},
        {"detached HEAD", [](GitFixture& f) { f.gitOK({"checkout", "-q", "--detach"}); }, true, {}, true},
        {"merge with conflicts", [&](GitFixture& f) { conflict(f, {"merge", "topic"}); }, false,
         "workingTree.merge.conflictDetected", false},
        {"merge resolved",
         [&](GitFixture& f) {
             // Adding the file ends the conflict, but without a commit the merge is still open. So
             // the label is empty and the buttons stay hidden.
             conflict(f, {"merge", "topic"});
             f.write("a.txt", "both\n");
             f.gitOK({"add", "a.txt"});
         },
         false, {}, false},
        {"cherry-pick with conflicts", [&](GitFixture& f) { conflict(f, {"cherry-pick", "topic"}); }, false,
         "workingTree.cherryPick.conflictDetected", false},
        {"rebase with conflicts",
         [&](GitFixture& f) {
             // The command passed here only moves back to topic, which is then rebased on main and
             // stops at its one commit.
             conflict(f, {"checkout", "-q", "topic"});
             f.git({"rebase", "main"});
         },
         false, "workingTree.rebase.conflictDetected", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        // Has to run before the session starts, so that the first load already finds the finished
        // state.
        c.setup(s.fixture);
        s.session = std::make_unique<RepositorySession>(
            std::make_unique<RepositoryContext>(s.fixture.repo(), s.auth, s.crashes), s.alerts, s.analytics, s.crashes,
            [] {});
        waitForTask(s.session->start(300, 0));
        s.model = std::make_unique<WorkingTreeViewModel>(*s.session);
        nemora::testing::RecordingFileOpener opener;
        UnstagedFilesListView view(*s.model, opener);
        // On a detached HEAD symbolic-ref prints nothing and exits with an error, hence git() and
        // not gitOK(). A stopped rebase detaches HEAD too, so its case also passes no branch, yet
        // expects no detached-HEAD display.
        const std::string branch = trimmed(s.fixture.git({"symbolic-ref", "-q", "--short", "HEAD"}).out);
        view.setCurrentBranch(branch.empty() ? std::nullopt : std::optional(branch));
        const WorkingTreeHeaderContent& content = view.header()->content();
        EXPECT_EQ(content.showsDetachedHead, c.detached);
        EXPECT_EQ(content.labelKey, c.label);
        EXPECT_EQ(content.showsButtons, c.buttons);
    }
}

}  // namespace working_tree_header_git_tests
