/*
 * Maps the file name of each screenshot to a function that brings its screen on view and returns
 * the widget. Menus go through menuScene and two of the confirmations through confirmationScene,
 * while the forms, the history and the About window are made in their own entries. Nearly all of
 * them use fixed sample names and ids, so only the commit history asks for a repository path. The
 * list is built on the first call, and an entry's function runs only when it is called with a
 * context.
 */
#include "App/Screenshots/ScreenshotCatalog.h"

#include "App/Screenshots/CommitHistoryScene.h"
#include "App/Shell/AboutWindowPresenter.h"
#include "App/Shell/MainWindow.h"
#include "DesignSystem/ConfirmationDialog.h"
#include "Features/Confirmations/ConfirmationDialogsController.h"
#include "Features/Confirmations/PendingConfirmationStore.h"
#include "Features/ContextMenus/CommitContextMenu.h"
#include "Features/ContextMenus/MenuBuilder.h"
#include "Features/ContextMenus/TagContextMenu.h"
#include "Features/Refs/CreateRefView.h"

#include <QMenu>
#include <QMessageBox>

#include <stdexcept>

namespace nemora {

namespace {

// The menus photographed without a repository: every item on view, none acting.
PendingConfirmationStore& sceneStore() {
    // Static, so one store serves all the menu scenes and outlives the menus built over it.
    static PendingConfirmationStore store;
    return store;
}

// Turns a list of items into a menu that is laid out but not popped up; bringing it on view is
// left to the caller.
QWidget* menuScene(ScreenshotContext& context, const std::vector<MenuItem>& items) {
    QMenu* menu = MenuBuilder::build(items, &context.window);
    // Frees the menu as soon as it closes, not only when the main window goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Nothing here shows the menu, so its size is worked out from its items now.
    menu->adjustSize();
    return menu;
}

// Only for actions that have a confirmation, since the content is dereferenced straight away.
QWidget* confirmationScene(ScreenshotContext& context, const PendingConfirmationAction& action) {
    const auto content = action.confirmation(std::string("main"));
    // Built with a general title and button, which apply() then fills from the action's own
    // content. Both callbacks are empty, so pressing a button carries nothing out.
    auto* dialog = new ConfirmationDialog(QStringLiteral("global.confirmDialog.areYouSure"), std::nullopt,
                                          QStringLiteral("global.yes"), [] {}, [] {}, &context.window);
    ConfirmationDialogsController::apply(*dialog, *content);
    // A modal dialog would block input to the main window while it is on view.
    dialog->setWindowModality(Qt::NonModal);
    return dialog;
}

}  // namespace

// A new screen adds one line here: its file name and how to bring it on view.
const std::vector<ScreenshotScene>& screenshotCatalog() {
    using Pending = PendingConfirmationAction;
    // Kept for the life of the program, so the returned reference stays valid. A new entry goes
    // before the About window, which has to stay last.
    static const std::vector<ScreenshotScene> scenes{
        {QStringLiteral("main-window"), [](ScreenshotContext& context) -> QWidget* { return &context.window; }},
        // The commit history of the fixture repository, with its popover open.
        {QStringLiteral("commit-history"),
         [](ScreenshotContext& context) -> QWidget* {
             // Checked before a widget is made, so a missing path leaves nothing behind to free.
             if (!context.repositoryPath) throw std::runtime_error("no repository to show");
             // No parent is passed here, so deletion on close is what frees the scene.
             auto* scene = new CommitHistoryScene(*context.repositoryPath);
             scene->setAttribute(Qt::WA_DeleteOnClose);
             return scene;
         }},
        {QStringLiteral("menu-branch"),
         [](ScreenshotContext& context) -> QWidget* {
             // The ref carries the same commit id as the context below, so the two agree about
             // where the branch stands.
             const kelvane::GitRef ref("origin/feature/login", "4f2a9c1", kelvane::RefType::remoteBranch);
             return menuScene(context,
                              CommitContextMenu{CommitContext{CommitContext::OtherBranchHead{ref, "4f2a9c1"}}, nullptr,
                                                sceneStore()}
                                  .items());
         }},
        {QStringLiteral("menu-current-branch"),
         [](ScreenshotContext& context) -> QWidget* {
             return menuScene(context, CommitContextMenu{CommitContext{CommitContext::CurrentBranchHead{"main", "4f2a9c1"}},
                                                         nullptr, sceneStore()}
                                           .items());
         }},
        {QStringLiteral("menu-tag"),
         [](ScreenshotContext& context) -> QWidget* {
             const kelvane::GitRef tag("v1.2.0", "4f2a9c1", kelvane::RefType::tag);
             return menuScene(context, TagContextMenu{tag, "main", nullptr, sceneStore()}.items());
         }},
        {QStringLiteral("menu-stash"),
         [](ScreenshotContext& context) -> QWidget* {
             return menuScene(context,
                              CommitContextMenu{CommitContext{CommitContext::Stash{0}}, nullptr, sceneStore()}.items());
         }},
        {QStringLiteral("confirm-delete-remote-branch"),
         [](ScreenshotContext& context) -> QWidget* {
             // Takes the remote name in full, with its origin/ prefix; the reset in the next entry
             // takes the bare branch name.
             return confirmationScene(context, Pending::DeleteRemoteBranch{"origin/feature/login"});
         }},
        {QStringLiteral("confirm-checkout-and-reset"),
         [](ScreenshotContext& context) -> QWidget* {
             return confirmationScene(context, Pending::CheckoutAndResetToRemote{"feature/login"});
         }},
        {QStringLiteral("confirm-pull-rejected"),
         [](ScreenshotContext& context) -> QWidget* {
             // The controller builds this box itself, so it does not pass through
             // confirmationScene and has to be made non-modal here.
             QMessageBox* box = ConfirmationDialogsController::makePullRejectedBox(&context.window);
             box->setWindowModality(Qt::NonModal);
             return box;
         }},
        {QStringLiteral("create-ref-tag"),
         [](ScreenshotContext& context) -> QWidget* {
             auto* form = new CreateRefView(
                 CreateRefView::configuration(Pending::CreateTag{"4f2a9c1"}, std::string("main")), {}, {},
                 &context.window);
             form->setAttribute(Qt::WA_DeleteOnClose);
             return form;
         }},
        {QStringLiteral("create-ref-branch"),
         [](ScreenshotContext& context) -> QWidget* {
             // No start commit is given, unlike the tag form above, which names one.
             auto* form = new CreateRefView(
                 CreateRefView::configuration(Pending::CreateBranch{std::nullopt}, std::string("main")), {}, {},
                 &context.window);
             form->setAttribute(Qt::WA_DeleteOnClose);
             return form;
         }},
        // Last: the About window is the application's own, outside the main window.
        {QStringLiteral("about"),
         [](ScreenshotContext&) -> QWidget* {
             // The order matters: window() is null until show() has made the window. The presenter
             // keeps it, so no deletion is set up here.
             AboutWindowPresenter::shared().show();
             return AboutWindowPresenter::shared().window();
         }},
    };
    return scenes;
}

}  // namespace nemora
