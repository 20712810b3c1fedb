// The modify/delete dialog: its message per kind, its buttons and roles, one
// callback per way out, and its answers resolving a real stopped merge.
#include "Features/Conflict/DeleteConflict/DeleteConflictDialog.h"

#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Managers/WorkingTreeManager.h"
#include "Core/Git/RepositorySelectionController.h"
#include "Features/WorkingTree/WorkingTreeSelectionSync.h"
#include "Features/WorkingTree/WorkingTreeViewModel.h"
#include "Support/GitFixture.h"
#include "Support/OpenRepositorySession.h"
#include "Support/TaskWait.h"
#include "Support/WindowClick.h"

#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

namespace delete_conflict_dialog_tests {

using namespace nemora;
using kelvane::testing::GitFixture;
using nemora::testing::drainEvents;
using nemora::testing::processEventsUntil;
using nemora::testing::waitForTask;

namespace {

GitFile unstaged(const std::string& path) {
    return GitFile::unstaged(kelvane::WorkingTreeFile(path, std::nullopt, kelvane::GitChangeType::conflicted()));
}

}  // namespace

// The name shown is the last path component, with a trailing slash ignored: "src/app/main.swift"
// gives "main.swift" and "docs/" gives "docs". With no file, or a path such as "/" that has no
// component, the word "file" stands in.
TEST(DeleteConflictDialogTest, TheMessageNamesTheFileByItsLastComponent) {
    struct Case {
        std::optional<GitFile> file;
        ConflictKind kind;
        // Empty for a kind that has no message; the dialog then keeps its title but shows no
        // informative text.
        std::optional<QString> key;
        QString argument;
    };
    const Case cases[] = {
        {unstaged("src/app/main.swift"), ConflictKind::deletedByUs, "confirmDialog.deleteModifyConflict.deletedByUs",
         "main.swift"},
        {unstaged("docs/"), ConflictKind::deletedByThem, "confirmDialog.deleteModifyConflict.deletedByThem", "docs"},
        {std::nullopt, ConflictKind::bothDeleted, "confirmDialog.deleteModifyConflict.bothDeleted", "file"},
        {unstaged("/"), ConflictKind::deletedByUs, "confirmDialog.deleteModifyConflict.deletedByUs", "file"},
        {unstaged("a.txt"), ConflictKind::content, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument.toStdString());
        const auto message = DeleteConflictDialog::message(c.file, c.kind);
        // Asserted rather than expected, because the message is dereferenced further down.
        ASSERT_EQ(message.has_value(), c.key.has_value());
        // All four callbacks are filled in even though none runs here, since the constructor
        // throws on an empty one.
        DeleteConflictDialog dialog(c.file, c.kind, {[] {}, [] {}, [] {}, [] {}});
        EXPECT_EQ(dialog.text(), Localized(QStringLiteral("confirmDialog.deleteModifyConflict.title")));
        if (!c.key) {
            EXPECT_TRUE(dialog.informativeText().isEmpty());
            continue;
        }
        EXPECT_EQ(message->key, *c.key);
        // The list must hold the short name and nothing else, so the full path cannot slip in as a
        // further argument.
        EXPECT_EQ(message->arguments, QStringList{c.argument});
        EXPECT_TRUE(message->content.contains(c.argument));
        EXPECT_EQ(dialog.informativeText(), message->content);
    }
}

// Five ways out share four callbacks: Escape has none of its own and must run the cancel one.
TEST(DeleteConflictDialogTest, EachWayOutRunsExactlyItsOwnCallback) {
    enum class Exit { keep, remove, keepBase, cancel, escape };
    const struct {
        Exit exit;
        const char* expected;
    } cases[] = {{Exit::keep, "keep"},
                 {Exit::remove, "delete"},
                 {Exit::keepBase, "base"},
                 {Exit::cancel, "cancel"},
                 {Exit::escape, "cancel"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        QWidget parent;
        parent.show();
        QString calls;
        // Each callback appends its name and a space to one string, so a callback that ran twice
        // or alongside another shows up: a double keep would read "keep keep " instead of "keep ".
        const auto record = [&calls](const char* name) { return [&calls, name] { calls += QString::fromLatin1(name) + ' '; }; };
        // The dialog deletes itself once it is answered. The QPointer turns null at that moment,
        // which is how the test learns that it is gone.
        QPointer<DeleteConflictDialog> dialog =
            DeleteConflictDialog::ask(&parent, unstaged("m.txt"), ConflictKind::deletedByThem,
                                      {record("keep"), record("delete"), record("base"), record("cancel")});

        // Four answers (the platform orders them by role); delete looks
        // destructive, cancel is the dialog's cancel, and Return does not delete.
        ASSERT_EQ(dialog->buttons().size(), 4);
        // The buttons are looked up by object name, since their order differs between platforms
        // and their text is localized. Renaming one makes findChild return null here.
        EXPECT_EQ(dialog->buttonRole(dialog->findChild<QAbstractButton*>(QStringLiteral("deleteButton"))),
                  QMessageBox::DestructiveRole);
        EXPECT_EQ(dialog->buttonRole(dialog->cancelButton()), QMessageBox::RejectRole);
        EXPECT_EQ(dialog->escapeButton(), dialog->cancelButton());
        // defaultButton() returns a QPushButton, so the cast brings both sides to the same pointer
        // type for the comparison.
        EXPECT_EQ(static_cast<QAbstractButton*>(dialog->defaultButton()), dialog->cancelButton());
        EXPECT_EQ(dialog->findChild<QAbstractButton*>(QStringLiteral("keepButton"))->text(),
                  Localized(QStringLiteral("confirmDialog.deleteModifyConflict.keepModified")));
        EXPECT_EQ(dialog->findChild<QAbstractButton*>(QStringLiteral("deleteButton"))->text(),
                  Localized(QStringLiteral("confirmDialog.deleteModifyConflict.deleteFile")));
        EXPECT_EQ(dialog->findChild<QAbstractButton*>(QStringLiteral("keepBaseButton"))->text(),
                  Localized(QStringLiteral("confirmDialog.deleteModifyConflict.keepBase")));
        EXPECT_EQ(dialog->cancelButton()->text(), Localized(QStringLiteral("global.cancel")));

        switch (c.exit) {
            case Exit::keep:
                EXPECT_TRUE(nemora::testing::clickThroughWindow(
                    dialog->findChild<QAbstractButton*>(QStringLiteral("keepButton"))));
                break;
            case Exit::remove:
                EXPECT_TRUE(nemora::testing::clickThroughWindow(
                    dialog->findChild<QAbstractButton*>(QStringLiteral("deleteButton"))));
                break;
            case Exit::keepBase:
                EXPECT_TRUE(nemora::testing::clickThroughWindow(
                    dialog->findChild<QAbstractButton*>(QStringLiteral("keepBaseButton"))));
                break;
            case Exit::cancel:
                EXPECT_TRUE(nemora::testing::clickThroughWindow(dialog->cancelButton()));
                break;
            case Exit::escape:
                // The key goes to the dialog itself and not to a button, so it takes the route
                // through the escape button checked above.
                QTest::keyClick(dialog, Qt::Key_Escape);
                break;
        }
        // Waiting for the deletion before reading the calls means a second callback fired while
        // the dialog closes is counted too.
        EXPECT_TRUE(processEventsUntil([&] { return dialog.isNull(); }));
        EXPECT_EQ(calls, QString::fromLatin1(c.expected) + ' ');
    }
}

TEST(DeleteConflictDialogTest, AnEmptyCallbackIsRefused) {
    // Only the fourth callback, the one for cancel, is left empty. The constructor has to refuse
    // it at once instead of failing later when the user cancels.
    EXPECT_THROW(DeleteConflictDialog(unstaged("m.txt"), ConflictKind::deletedByUs, {[] {}, [] {}, [] {}, {}}),
                 std::invalid_argument);
}

// The dialog attached as the working-tree screen attaches it, over a merge
// stopped on a file modified here and deleted there.
TEST(DeleteConflictDialogTest, EachAnswerResolvesARealModifyDeleteConflict) {
    struct Case {
        const char* name;
        // A function rather than a pointer, because the table is built before any dialog exists
        // and each pass opens a new one.
        std::function<QAbstractButton*(DeleteConflictDialog&)> button;
        std::optional<std::string> content;  // none: the file is gone
    };
    // "base\n" is in neither branch's last commit, so keeping the base has to fetch the content
    // from the common ancestor.
    const Case cases[] = {
        {"keep", [](DeleteConflictDialog& d) { return d.findChild<QAbstractButton*>(QStringLiteral("keepButton")); },
         "ours\n"},
        {"delete",
         [](DeleteConflictDialog& d) { return d.findChild<QAbstractButton*>(QStringLiteral("deleteButton")); },
         std::nullopt},
        {"keep the base",
         [](DeleteConflictDialog& d) { return d.findChild<QAbstractButton*>(QStringLiteral("keepBaseButton")); },
         "base\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GitFixture git;
        git.commitFile("m.txt", "base\n", "base");
        // Branching here makes the first commit the merge base: `other` then deletes the file
        // while main goes on to change it.
        git.gitOK({"checkout", "-q", "-b", "other"});
        git.gitOK({"rm", "-q", "m.txt"});
        git.gitOK({"commit", "-q", "-m", "theirs"});
        git.gitOK({"checkout", "-q", "main"});
        // Without this commit main would be an ancestor of `other`, and the merge would
        // fast-forward to the deletion without any conflict.
        git.commitFile("m.txt", "ours\n", "ours");
        // A non-zero exit is the expected result: the merge has to stop on the conflict for the
        // rest to have something to resolve.
        ASSERT_NE(git.git({"merge", "other"}).exitCode, 0);

        nemora::testing::OpenRepositorySession open(git.repo());
        RepositorySession& session = open.session;
        open.start();
        {
            // The inner block ends the model, the selection sync and the parent widget before the
            // session they work on is shut down.
            WorkingTreeViewModel model(session);
            WorkingTreeSelectionSync sync(model, session.selection());
            const auto& rows = session.context().workingTreeManager().unstaged();
            const auto row = std::find_if(rows.begin(), rows.end(), [](const GitFile& f) { return f.path() == "m.txt"; });
            ASSERT_NE(row, rows.end());
            model.setSelectedRow(row->id());
            // The alert follows from selecting the row, but not necessarily at once. The dialog
            // below reads the pending file and the kind from the model, so it must not be opened
            // before the alert is up.
            ASSERT_TRUE(processEventsUntil([&] { return model.showDeleteConflictAlert(); }));

            QWidget parent;
            parent.show();
            // Each answer starts the model's task; the test waits for it.
            std::optional<QCoro::Task<void>> answer;
            QPointer<DeleteConflictDialog> dialog = DeleteConflictDialog::ask(
                &parent, model.pendingDeleteConflictFile(), model.deleteConflictKind(),
                {[&] { answer.emplace(model.resolveDeleteConflict(DeleteConflictChoice::keepModified, AnalyticsSource::button)); },
                 [&] { answer.emplace(model.resolveDeleteConflict(DeleteConflictChoice::deleteFile, AnalyticsSource::button)); },
                 [&] { answer.emplace(model.resolveDeleteConflict(DeleteConflictChoice::keepBase, AnalyticsSource::button)); },
                 [&] { model.cancelDeleteConflict(); }});
            EXPECT_TRUE(dialog->informativeText().contains(QStringLiteral("m.txt")));
            c.button(*dialog)->click();
            // No events are processed between the click and this check, so the callback has to run
            // inside click(). The assertion also guards the dereference that follows.
            ASSERT_TRUE(answer.has_value());
            // The index and the working tree are checked only after the model's task has ended.
            waitForTask(std::move(*answer));
            EXPECT_TRUE(processEventsUntil([&] { return dialog.isNull(); }));
            // `ls-files -u` lists unmerged entries, so empty output means that the conflict is
            // gone from the index.
            EXPECT_EQ(git.gitOK({"ls-files", "-u", "--", "m.txt"}), "");
            EXPECT_EQ(model.pendingDeleteConflictFile(), std::nullopt);
            EXPECT_EQ(git.exists("m.txt"), c.content.has_value());
            if (c.content) {
                EXPECT_EQ(git.read("m.txt"), *c.content);
                // `:m.txt` names the staged copy. Together with the read above, this shows that
                // the answer reached both the working tree and the index.
                EXPECT_EQ(git.gitOK({"show", ":m.txt"}), *c.content);
            }
            // A failure that the model reported as an alert would be counted here, even if the
            // files happened to look right.
            EXPECT_EQ(open.alerts.shownCount(), 0);
        }
        session.shutdown();
        // Lets events still queued after the shutdown run while the session and the fixture's
        // repository exist; both are destroyed at the end of this pass.
        drainEvents();
    }
}

}  // namespace delete_conflict_dialog_tests
