// The main window's content over the coordinator and a scripted engine.
#include "App/Shell/AppRootView.h"
#include "App/Coordinator/CoordinatorWorld.h"
#include "App/Shell/AppearanceController.h"
#include "App/Shell/MainView.h"
#include "App/Shell/MainWindow.h"
#include "App/Shell/NemoraApp.h"
#include "Core/Managers/RemoteOperationsManager.h"
#include "DesignSystem/AccentSpinner.h"
#include "Features/Confirmations/PendingConfirmationStore.h"
#include "Features/Shortcuts/KeyboardShortcutsView.h"
#include "Features/CommitList/CommitSearchField.h"
#include "Features/Toolbar/CountBadgeToolbarButton.h"
#include "Features/Toolbar/ToolbarView.h"
#include "Features/Welcome/RecentWorkspaceRow.h"

#include <kelvane/GitCommand/GitError.h>
#include "Support/NamedChild.h"
#include "Support/PaintedText.h"
#include "Support/WindowClick.h"

#include <QApplication>
#include <QDir>
#include <QMenuBar>
#include <QPushButton>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

namespace app_root_view_tests {

using namespace nemora;
using namespace nemora::testing;
using Protocol = kelvane::GitRepositoryProtocol;
using Screen = AppRootView::Screen;

namespace {

// A coordinator world whose coordinator is already built, so that a test can put a root view or a
// main window on it straight away.
struct RootWorld : CoordinatorWorld {
    RootWorld() { makeCoordinator(); }

    // A root view on this world's defaults; `settingsOpened` counts Settings requests.
    std::unique_ptr<AppRootView> makeView(AppearanceController* appearance = nullptr) {
        AppRootView::Dependencies dependencies;
        dependencies.defaults = &defaults;
        dependencies.appearance = appearance;
        dependencies.callbackScheme = QStringLiteral("nemora");
        // The callback captures this, so the world has to outlive the view. The tests declare the
        // world first, and locals are destroyed in reverse order.
        dependencies.openSettings = [this] { ++settingsOpened; };
        // Showing the view must not begin the start-up work by itself; the tests that need it call
        // start() at a moment of their own.
        dependencies.launchOnShow = false;
        return std::make_unique<AppRootView>(*coordinator, std::move(dependencies));
    }

    // Raised by the callback in makeView, and by the one that the menu key test hands to its main
    // window.
    int settingsOpened = 0;
};

// One modified file is enough for a working tree to count as changed. The map key repeats the path
// given to the file itself.
kelvane::WorkingTreeStatus modifiedStatus() {
    kelvane::WorkingTreeStatus::Files files;
    files.insertOrAssign("a.txt", kelvane::WorkingTreeFile("a.txt", std::nullopt, kelvane::GitChangeType::modified()));
    return kelvane::WorkingTreeStatus(std::move(files));
}

}  // namespace

// Walks the route through welcome, loading, repository, a second repository and back to welcome,
// comparing at each stop the screen the view names with the widget it really shows.
TEST(AppRootViewTest, ShowsTheScreenOfTheRouteWithANewRepositoryScreenPerFolder) {
    RootWorld w;
    const Workspace a = w.addFolder("alpha");
    const Workspace b = w.addFolder("beta");
    auto view = w.makeView();
    EXPECT_EQ(view->screen(), Screen::welcome);
    ASSERT_TRUE(view->picker());
    EXPECT_EQ(view->currentScreen(), view->picker());

    // While the session starts: the spinner, never an empty screen.
    auto held = w.engine(a).hold(&Protocol::getWorkingTreeStatus);
    // The status call is already held when the folder is chosen. Without that the session could
    // reach the repository route before the loading screen has been looked at.
    w.coordinator->selectWorkspace(a);
    ASSERT_TRUE(processEventsUntil([&] { return w.coordinator->route() == AppCoordinator::Route::loading; }));
    EXPECT_EQ(view->screen(), Screen::loading);
    EXPECT_EQ(view->currentScreen(), view->spinner());
    EXPECT_EQ(view->spinner()->spinnerSize(), AppRootView::spinnerSize);
    held.release();
    ASSERT_TRUE(processEventsUntil([&] { return w.coordinator->route() == AppCoordinator::Route::repository; }));

    // Guarded, so that the deletion of this screen can be seen once another folder has taken its
    // place.
    QPointer<MainView> first = view->mainView();
    ASSERT_TRUE(first);
    EXPECT_EQ(view->currentScreen(), first.data());
    EXPECT_EQ(first->repositoryFolder(), w.coordinator->currentSession()->context().repoURL());
    // Left pending on purpose: the second screen is then checked for an empty value, which proves
    // that the state belongs to one screen and is not carried over.
    first->pendingAction().pend(PendingConfirmationAction::DeleteRemoteBranch{"origin/x"});

    // Another folder: a new screen, whose pending confirmation starts empty.
    w.open(b);
    ASSERT_TRUE(view->mainView());
    EXPECT_NE(view->mainView(), first.data());
    EXPECT_FALSE(view->mainView()->pendingAction().value());
    // Deletion of the old screen may wait for the event loop, so events are drained before the
    // guarded pointer is expected to be null.
    drainEvents();
    EXPECT_FALSE(first);

    // Back to the start screen, made afresh. On the way the route is still the
    // repository's while its view models are gone: the spinner, not an empty screen.
    std::optional<bool> spinnerWithoutViewModels;
    // This state passes within closeRepo, so it has to be sampled from the signal. Qt calls
    // directly connected slots in the order of connection, so those the view connected when it was
    // built have run before this one.
    QObject::connect(w.coordinator.get(), &AppCoordinator::currentViewModelsChanged, view.get(), [&] {
        // Samples just the moment in between: the route still says repository and the view models
        // are already gone.
        if (w.coordinator->route() != AppCoordinator::Route::repository || w.coordinator->currentViewModels()) return;
        spinnerWithoutViewModels = view->currentScreen() == view->spinner() && !view->mainView();
    });
    w.coordinator->closeRepo(AnalyticsWorkspaceCloseReason::user);
    // The optional stays empty if the moment never came, and an empty optional differs from true,
    // so a missed sample fails as well as a wrong screen.
    EXPECT_EQ(spinnerWithoutViewModels, true);
    EXPECT_EQ(view->screen(), Screen::welcome);
    EXPECT_FALSE(view->mainView());
    EXPECT_EQ(view->currentScreen(), view->picker());
}

// Each round gets a fresh world, so the welcome counts as unseen at its start. Inside a round the
// second view shares the first one's defaults and analytics, which is what makes it stand for a
// restart.
TEST(AppRootViewTest, TheFirstRunWelcomeShowsOnceAndIsReportedOnce) {
    // Closing by its own button and by any other way counts alike.
    for (const bool byButton : {true, false}) {
        SCOPED_TRACE(byButton ? "continue" : "closed");
        RootWorld w;
        {
            // The inner block ends the first view's life before the next one is made, as leaving
            // the program would.
            auto view = w.makeView();
            view->start();
            QDialog* sheet = shownChild<QDialog>(view.get(), QStringLiteral("firstRunSheet"));
            ASSERT_TRUE(sheet);
            EXPECT_EQ(w.analytics->count(QStringLiteral("first_run_welcome_shown")), 1);
            EXPECT_EQ(w.analytics->count(QStringLiteral("first_run_welcome_dismissed")), 0);
            // QDialog ends in reject() on Escape and when its window is closed, so the second
            // round covers the ways that do not use the button.
            if (byButton) {
                sheet->accept();
            } else {
                sheet->reject();
            }
            EXPECT_FALSE(shownChild<QDialog>(view.get(), QStringLiteral("firstRunSheet")));
            EXPECT_TRUE(view->hasSeenFirstRunWelcome());
            EXPECT_EQ(w.analytics->count(QStringLiteral("first_run_welcome_dismissed")), 1);
            // Starting twice starts nothing again.
            view->start();
            EXPECT_FALSE(shownChild<QDialog>(view.get(), QStringLiteral("firstRunSheet")));
        }
        // The next start of the program.
        drainEvents();
        auto next = w.makeView();
        next->start();
        EXPECT_FALSE(shownChild<QDialog>(next.get(), QStringLiteral("firstRunSheet")));
        // The analytics belong to the world and span both views, so a count still at one means the
        // second start reported nothing.
        EXPECT_EQ(w.analytics->count(QStringLiteral("first_run_welcome_shown")), 1);
        EXPECT_EQ(w.analytics->count(QStringLiteral("first_run_welcome_dismissed")), 1);
        drainEvents();
    }
}

// Either side can end the alert, so the test shows it twice: once it is closed by a click, once by
// the presenter.
TEST(AppRootViewTest, TheAlertFollowsTheErrorPresenterBothWays) {
    RootWorld w;
    auto view = w.makeView();
    view->show();
    EXPECT_FALSE(view->alert()->isVisible());

    w.alerts->showAlert(std::make_exception_ptr(kelvane::GitError::notARepository()));
    ASSERT_TRUE(view->alert()->isVisible());
    EXPECT_EQ(view->alert()->informativeText(), w.alerts->message());
    // Two empty texts would be equal too, so the message must also hold something.
    EXPECT_FALSE(w.alerts->message().isEmpty());

    // Dismissed by the user: the presenter hears of it.
    EXPECT_TRUE(nemora::testing::clickThroughWindow(view->alert()->buttons().first()));
    EXPECT_FALSE(view->alert()->isVisible());
    // The click has to reset the presenter as well; a presenter that still counted as showing
    // would disagree with the closed alert.
    EXPECT_FALSE(w.alerts->isShowing());

    // Taken down by the presenter: the alert goes.
    w.alerts->showAlert(std::make_exception_ptr(kelvane::GitError::notARepository()));
    // The same error shows a second time, so the dismissal by click left nothing behind that holds
    // back the next alert.
    ASSERT_TRUE(view->alert()->isVisible());
    w.alerts->setIsShowing(false);
    EXPECT_FALSE(view->alert()->isVisible());
}

TEST(AppRootViewTest, AppliesTheStoredAppearanceAtStartAndEveryChange) {
    RootWorld w;
    AppearanceController appearance(false);
    // Stored before the view exists. The controller still says system after makeView, so building
    // the view does not apply the stored value; start() does.
    w.settings.setAppearance(AppearanceSetting::dark);
    auto view = w.makeView(&appearance);
    EXPECT_EQ(appearance.appearance(), AppearanceSetting::system);
    view->start();
    EXPECT_EQ(appearance.appearance(), AppearanceSetting::dark);
    EXPECT_TRUE(appearance.isDark());
    // From here on nothing but the setting is touched: the running view has to pass each change on
    // to the controller by itself.
    w.settings.setAppearance(AppearanceSetting::light);
    EXPECT_EQ(appearance.appearance(), AppearanceSetting::light);
    EXPECT_FALSE(appearance.isDark());
    // Ending on system also takes the explicit look off the application, which the tests that
    // follow share.
    w.settings.setAppearance(AppearanceSetting::system);
    EXPECT_EQ(appearance.appearance(), AppearanceSetting::system);
}

// Emits the application's state signal by hand instead of moving real focus, so the result does
// not hang on the desktop. The view has to go by the signal's argument, since emitting it leaves
// the application's real state as it was.
TEST(AppRootViewTest, ActivationIsReportedAndPausesAndResumesTheAutomaticFetch) {
    RootWorld w;
    const Workspace a = w.addFolder("alpha");
    auto view = w.makeView();
    // Whatever state earlier tests left the application in, start from inactive.
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    // The opening inactive signal may itself have been reported, so the counts below begin from an
    // empty record.
    w.analytics->clear();

    // No repository: reported, nothing else.
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    // Two active signals in a row give one report: what counts is the change of state, not the
    // signal.
    EXPECT_EQ(w.analytics->count(QStringLiteral("app_became_active")), 1);
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    // Inactive to hidden is no second resignation.
    emit qApp->applicationStateChanged(Qt::ApplicationHidden);
    EXPECT_EQ(w.analytics->count(QStringLiteral("app_resigned_active")), 1);

    w.open(a);
    w.settings.setAutoFetchInterval(7);
    auto& remote = w.coordinator->currentSession()->context().remoteOperationsManager();
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(w.analytics->count(QStringLiteral("app_became_active")), 2);
    // The interval set after the folder was opened has reached the manager by the time the
    // activation is handled.
    EXPECT_EQ(remote.autoFetchInterval(), 7);
    drainEvents();
    // The clock may hold other timers too, so the fetch timer is found by difference. With 3
    // pending while running, pausing must leave 2 and resuming must bring back 3.
    const std::size_t running = w.clock.pendingTimerCount();
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(w.analytics->count(QStringLiteral("app_resigned_active")), 2);
    // Paused: the fetch timer is gone; resumed: it is back.
    drainEvents();
    const std::size_t paused = w.clock.pendingTimerCount();
    EXPECT_EQ(paused + 1, running);
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    drainEvents();
    EXPECT_EQ(w.clock.pendingTimerCount(), paused + 1);
    // Ends inactive, with automatic fetching paused, before the view and the world are torn down.
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    drainEvents();
}

TEST(AppRootViewTest, EachSettingsRequestOpensSettingsOnce) {
    RootWorld w;
    auto view = w.makeView();
    w.coordinator->openSettings(SettingsTab::accounts);
    EXPECT_EQ(w.settingsOpened, 1);
    // The request is used up by the time openSettings returns. With the flag back at false, the
    // next request is again a change from false to true.
    EXPECT_FALSE(w.coordinator->shouldOpenSettings());
    // Clearing a flag that is already clear is no request, so the count stays at one.
    w.coordinator->setShouldOpenSettings(false);
    EXPECT_EQ(w.settingsOpened, 1);
    // Called without a tab this time; a second request counts again even though the first one was
    // for the same window.
    w.coordinator->openSettings();
    EXPECT_EQ(w.settingsOpened, 2);
    EXPECT_FALSE(w.coordinator->shouldOpenSettings());
}

TEST(AppRootViewTest, OnlyAddressesOfTheExactSchemeReachTheSignIn) {
    RootWorld w;
    auto view = w.makeView();
    int completions = 0;
    QObject::connect(view.get(), &AppRootView::signInCompleted, [&] { ++completions; });
    // Each address misses in its own way: other capitals, another scheme, no scheme at all, and a
    // longer scheme that merely begins with the right letters. They are passed as text because
    // QUrl turns a scheme into lower case, which would hide the first two.
    for (const char* ignored : {"Nemora://callback?code=1", "NEMORA://callback", "https://example.com/callback",
                                "callback?code=1", "nemorax://callback"}) {
        view->openURL(QString::fromUtf8(ignored));
    }
    // A sign-in started by mistake could still be waiting in the event loop, so the queue is
    // emptied before a count of zero means anything.
    drainEvents();
    EXPECT_EQ(w.auth->callbacks, 0);
    view->openURL(QStringLiteral("nemora://callback?code=1&state=s"));
    EXPECT_TRUE(processEventsUntil([&] { return w.auth->callbacks == 1; }));
    // The account manager's answer comes first and the view's signal follows it, so each is waited
    // for on its own.
    EXPECT_TRUE(processEventsUntil([&] { return completions == 1; }));

    // One the account manager drops (no pending sign-in, wrong state, no
    // fragment) brings nothing forward and is reported nowhere.
    w.auth->callbackCompletes = false;
    w.analytics->clear();
    view->openURL(QStringLiteral("nemora://callback?state=forged#access_token=t"));
    // Waits until the address has really reached the account manager; otherwise the checks below
    // could pass merely because nothing had run yet.
    EXPECT_TRUE(processEventsUntil([&] { return w.auth->callbacks == 2; }));
    drainEvents();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(w.analytics->names(), QStringList{});
    EXPECT_FALSE(w.alerts->isShowing());
}

TEST(AppRootViewTest, TheCloneSheetFollowsItsFlag) {
    RootWorld w;
    auto view = w.makeView();
    view->show();
    w.coordinator->setIsPresentingClone(true);
    // Looked up afresh at each use, because a closed sheet must no longer be found and a reopened
    // one may be another object.
    const auto shownSheet = [&view] { return shownChild<QDialog>(view.get(), QStringLiteral("cloneSheet")); };
    QDialog* sheet = shownSheet();
    ASSERT_TRUE(sheet);
    // Asked for again while shown: still the one sheet.
    w.coordinator->setIsPresentingClone(true);
    EXPECT_EQ(shownSheet(), sheet);
    // This count takes in hidden sheets too, so a second one made behind the first would show up
    // here.
    EXPECT_EQ(view->findChildren<QDialog*>(QStringLiteral("cloneSheet")).size(), 1);
    // Closed by the user: the flag follows.
    sheet->reject();
    EXPECT_FALSE(w.coordinator->isPresentingClone());
    EXPECT_FALSE(shownSheet());
    // Cleared by the coordinator: the sheet goes.
    w.coordinator->setIsPresentingClone(true);
    ASSERT_TRUE(shownSheet());
    w.coordinator->setIsPresentingClone(false);
    EXPECT_FALSE(shownSheet());
}

TEST(AppRootViewTest, AFailedCloneFromTheSheetKeepsItOpenWithTheError) {
    RootWorld w;
    AppRootView::Dependencies dependencies;
    dependencies.defaults = &w.defaults;
    dependencies.launchOnShow = false;
    RootViewScreens::CloneAction action;
    // Copied before the slot is replaced, since the replacement calls it to build the real sheet.
    const auto standardClone = dependencies.screens.clone;
    // Wraps the standard sheet to get hold of the action that its clone button would run. The
    // lambda captures by reference, so action and standardClone have to be declared before the
    // view that may call it.
    dependencies.screens.clone = [&](AppCoordinator& coordinator, RootViewScreens::CloneAction onClone,
                                     QWidget* parent) {
        // Copied first, because onClone is moved into the standard sheet on the next line.
        action = onClone;
        return standardClone(coordinator, std::move(onClone), parent);
    };
    AppRootView view(*w.coordinator, std::move(dependencies));
    view.show();
    w.coordinator->setIsPresentingClone(true);
    // A filled action shows that the sheet was built through the replaced slot and that the call
    // below runs the view's own action.
    ASSERT_TRUE(action);
    // An address that names no folder fails before anything runs.
    EXPECT_THROW(waitForTask(action(QStringLiteral("--upload-pack=x"), QUrl::fromLocalFile(w.scratch.path()), {})),
                 kelvane::GitError);
    // The failure leaves both the flag and the sheet in place, so the user still has the address
    // at hand to correct it.
    EXPECT_TRUE(w.coordinator->isPresentingClone());
    EXPECT_TRUE(shownChild<QDialog>(&view, QStringLiteral("cloneSheet")));
    w.coordinator->setIsPresentingClone(false);
}

TEST(MainWindowTest, TheTitleNamesTheWorkspaceOnScreenMarkedWhileItHasChanges) {
    RootWorld w;
    // Two folders of one name: the title tells them apart as the sidebar does.
    const Workspace a = w.addFolder(QStringLiteral("work/app"));
    const Workspace b = w.addFolder(QStringLiteral("home/app"));
    // Set before the folder is opened, so that the first status the session reads already holds a
    // change.
    w.engine(a).on(&Protocol::getWorkingTreeStatus).returns(modifiedStatus());
    AppRootView::Dependencies dependencies;
    dependencies.defaults = &w.defaults;
    dependencies.launchOnShow = false;
    MainWindow window(*w.coordinator, std::move(dependencies));
    const QString name = NemoraApp::appName();
    EXPECT_EQ(window.windowTitle(), name);
    EXPECT_EQ(window.size(), QSize(MainWindow::defaultWidth, MainWindow::defaultHeight));

    // The title is a bullet while there are changes, then the folder's name, an em dash and the
    // parent folder: work/app with a modified file gives "• app — work", and without one "app —
    // work".
    const QString marked = QStringLiteral("\u2022 app \u2014 work");
    const QString clean = QStringLiteral("app \u2014 work");
    w.open(a);
    ASSERT_TRUE(processEventsUntil([&] { return window.windowTitle() == marked; })) << window.windowTitle().toStdString();
    // cleanPath evens out details of spelling such as a trailing slash, which would otherwise make
    // equal folders differ.
    EXPECT_EQ(window.windowFilePath(), QDir::cleanPath(a.path.toLocalFile()));

    // Committing, undoing and redoing only change what the working tree holds.
    for (int round = 0; round < 2; ++round) {
        // Each round goes to clean and back to modified, so the mark is seen to return as well as
        // to go, and more than once.
        w.engine(a).on(&Protocol::getWorkingTreeStatus).returns(kelvane::WorkingTreeStatus{});
        waitForTask(w.coordinator->currentSession()->context().refreshWorkingTree());
        // Compared as soon as the refresh task is done, with no further wait, so the title has to
        // change along with the refresh.
        EXPECT_EQ(window.windowTitle(), clean);
        w.engine(a).on(&Protocol::getWorkingTreeStatus).returns(modifiedStatus());
        waitForTask(w.coordinator->currentSession()->context().refreshWorkingTree());
        EXPECT_EQ(window.windowTitle(), marked);
    }

    w.open(b);
    // This folder's engine was given no modified status, so the title must not carry over the mark
    // of the folder before it.
    ASSERT_TRUE(processEventsUntil([&] { return window.windowTitle() == QStringLiteral("app \u2014 home"); }))
        << window.windowTitle().toStdString();
    w.coordinator->closeRepo(AnalyticsWorkspaceCloseReason::user);
    EXPECT_EQ(window.windowTitle(), name);
    EXPECT_TRUE(window.windowFilePath().isEmpty());
}

// In a Qt button text "R&D" would be painted as "RD" and bind Alt+D. The test therefore reads what
// is painted and then presses that key.
TEST(MainWindowTest, ARecentWorkspaceNamedWithAnAmpersandShowsItAsWrittenAndBindsNoKey) {
    RootWorld w;
    w.addFolder(QStringLiteral("R&D"));
    AppRootView::Dependencies dependencies;
    dependencies.defaults = &w.defaults;
    dependencies.launchOnShow = false;
    MainWindow window(*w.coordinator, std::move(dependencies));
    window.resize(1200, 800);
    window.show();
    window.activateWindow();
    // Shortcuts are matched against the active window. Without this wait Alt+D could go unanswered
    // for a reason that has nothing to do with the row's text.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    RecentWorkspaceRow* row = nullptr;
    for (RecentWorkspaceRow* shown : window.findChildren<RecentWorkspaceRow*>()) {
        if (shown->isVisible() && shown->workspace().name == QStringLiteral("R&D")) row = shown;
    }
    ASSERT_TRUE(row);
    const auto drawn = paintedLine(row, row->rect());
    EXPECT_TRUE(drawn.text.startsWith(QStringLiteral("R&D"))) << drawn.text.toStdString();

    QTest::keyClick(&window, Qt::Key_D, Qt::AltModifier);
    drainEvents();
    // No session was made and the route is still welcome, so the key did not open the workspace.
    EXPECT_TRUE(w.sessions.empty());
    EXPECT_EQ(w.coordinator->route(), AppCoordinator::Route::welcome);
}

TEST(MainWindowTest, ASearchTokenFromTheRepositoryShowsItsTextAsWrittenAndBindsNoKey) {
    RootWorld w;
    const Workspace a = w.addFolder(QStringLiteral("alpha"));
    AppRootView::Dependencies dependencies;
    dependencies.defaults = &w.defaults;
    dependencies.launchOnShow = false;
    MainWindow window(*w.coordinator, std::move(dependencies));
    window.resize(1400, 900);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    w.open(a);
    CommitSearchField* field = nullptr;
    // The field comes with the repository screen, so the condition looks it up again on each pass
    // and keeps the result for the code below.
    ASSERT_TRUE(processEventsUntil([&] { return (field = window.findChild<CommitSearchField*>()) && field->isVisible(); }));
    // The name holds both an ampersand and U+200B, a zero-width space that would be invisible if
    // it were drawn as it is.
    field->setTokens({SearchToken{SearchToken::Kind::author, QStringLiteral("R&D\u200B")}});
    drainEvents();
    QToolButton* token = nullptr;
    for (QToolButton* button : field->findChildren<QToolButton*>()) {
        // The multiplication sign U+00D7 in its text tells the token's button from the other
        // buttons of the field.
        if (button->isVisible() && button->text().contains(QChar(0x00D7))) token = button;
    }
    ASSERT_TRUE(token);
    const auto drawn = paintedLine(token, token->rect());
    EXPECT_TRUE(drawn.text.startsWith(QStringLiteral("R&D\\u200B"))) << drawn.text.toStdString();

    QTest::keyClick(&window, Qt::Key_D, Qt::AltModifier);
    drainEvents();
    EXPECT_EQ(field->tokens().size(), 1);
}

TEST(MainWindowTest, TheRepositoryScreenBringsItsToolbarAndTakesItAwayWhenItGoes) {
    RootWorld w;
    const Workspace a = w.addFolder("alpha");
    const Workspace b = w.addFolder("beta");
    AppRootView::Dependencies dependencies;
    dependencies.defaults = &w.defaults;
    dependencies.launchOnShow = false;
    MainWindow window(*w.coordinator, std::move(dependencies));
    EXPECT_FALSE(window.toolbar()) << "the start screen has none";

    w.open(a);
    ASSERT_TRUE(window.rootView().mainView());
    QPointer<QToolBar> first = window.toolbar();
    ASSERT_TRUE(first);
    EXPECT_EQ(first, window.rootView().mainView()->toolbar());
    // The toolbar is made for the repository screen but its parent is the window. Deleting the
    // screen does not delete it through Qt's parent ownership, so its going has to be checked
    // apart.
    EXPECT_EQ(first->parentWidget(), &window);
    auto* toolbar = qobject_cast<ToolbarView*>(first.data());
    ASSERT_TRUE(toolbar);
    EXPECT_TRUE(toolbar->findChild<CountBadgeToolbarButton*>(QStringLiteral("pushButton")));

    // Another repository: its own toolbar; the first goes with its screen.
    w.open(b);
    ASSERT_TRUE(window.toolbar());
    EXPECT_NE(window.toolbar(), first.data());
    drainEvents();
    EXPECT_FALSE(first);
    // Searches all the window's children, so an old toolbar that was merely hidden or taken out of
    // the layout would still be counted.
    EXPECT_EQ(window.findChildren<QToolBar*>().size(), 1);

    QPointer<QToolBar> second = window.toolbar();
    w.coordinator->closeRepo(AnalyticsWorkspaceCloseReason::user);
    // The toolbar may be deleted through the event loop, so events are drained before the guarded
    // pointer is checked.
    drainEvents();
    EXPECT_FALSE(window.toolbar());
    EXPECT_FALSE(second);
}

TEST(MainWindowTest, TheMenusCarryTheirShortcutsAndNoTitleTakesT) {
    RootWorld w;
    AppRootView::Dependencies dependencies;
    dependencies.defaults = &w.defaults;
    dependencies.launchOnShow = false;
    MainWindow window(*w.coordinator, std::move(dependencies));
    EXPECT_EQ(window.findChild<QAction*>(QStringLiteral("openAction"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_EQ(window.findChild<QAction*>(QStringLiteral("cloneAction"))->shortcut(),
              QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_O));
    EXPECT_EQ(window.findChild<QAction*>(QStringLiteral("openInTerminalAction"))->shortcut(),
              QKeySequence(Qt::ALT | Qt::Key_T));
    // A menu title with T as its mnemonic would claim Alt+T beside the terminal action. Qt treats
    // a key claimed twice as ambiguous and triggers neither, so the shortcut would go dead.
    for (QAction* menu : window.menuBar()->actions()) {
        EXPECT_NE(QKeySequence::mnemonic(menu->text()), QKeySequence(Qt::ALT | Qt::Key_T)) << menu->text().toStdString();
    }
    EXPECT_TRUE(window.findChild<QAction*>(QStringLiteral("aboutAction"))->text().contains(NemoraApp::appName()));

    window.findChild<QAction*>(QStringLiteral("cloneAction"))->trigger();
    EXPECT_TRUE(w.coordinator->isPresentingClone());
    // Triggered again while the flag is set: the action asks for the sheet and does not toggle it.
    window.findChild<QAction*>(QStringLiteral("cloneAction"))->trigger();
    EXPECT_TRUE(w.coordinator->isPresentingClone());
    w.coordinator->setIsPresentingClone(false);
}

// The File and Help menus' desktop entries, each reached by its keys on the
// active window.
TEST(MainWindowTest, SettingsQuitAndTheShortcutReferenceAnswerTheirKeys) {
    RootWorld w;
    AppRootView::Dependencies dependencies;
    dependencies.defaults = &w.defaults;
    dependencies.launchOnShow = false;
    dependencies.openSettings = [&w] { ++w.settingsOpened; };
    MainWindow window(*w.coordinator, std::move(dependencies));
    EXPECT_EQ(window.findChild<QAction*>(QStringLiteral("settingsAction"))->shortcut(),
              QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_EQ(window.findChild<QAction*>(QStringLiteral("quitAction"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_EQ(
        window.findChild<QAction*>(QStringLiteral("settingsAction"))->shortcut().toString(QKeySequence::NativeText),
        QStringLiteral("Ctrl+,"));
    // Gathered over all menus, so the checks hold whichever menu an entry sits in. The dots after
    // Settings are the single character U+2026, not three full stops.
    QStringList titles;
    for (QAction* menu : window.menuBar()->actions()) {
        for (QAction* item : menu->menu()->actions()) titles << item->text();
    }
    EXPECT_TRUE(titles.contains(QString::fromUtf8("Settings\u2026"))) << titles.join(u'|').toStdString();
    EXPECT_TRUE(titles.contains(QStringLiteral("Quit")));
    EXPECT_TRUE(titles.contains(QStringLiteral("Keyboard Shortcuts")));

    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_Comma, Qt::ControlModifier);
    drainEvents();
    EXPECT_EQ(w.settingsOpened, 1);

    window.findChild<QAction*>(QStringLiteral("keyboardShortcutsAction"))->trigger();
    auto* reference = window.findChild<KeyboardShortcutsView*>();
    ASSERT_TRUE(reference);
    EXPECT_TRUE(reference->isVisible());
    // The reference opens over the window and may take the focus, so it is closed before the next
    // key is sent.
    reference->close();
    drainEvents();

    // Made active once more, because Ctrl+Q is matched against the active window just as the comma
    // key was.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    // The effect is read from the window going away; the test program itself runs on.
    EXPECT_FALSE(window.isVisible());
}

// Opened from the Help menu over the window at its default size, the
// reference shows every row's title and keys inside the sheet: a long title
// wraps instead of pushing the last column past the edge.
TEST(MainWindowTest, TheShortcutReferenceShowsEveryRowWithinTheSheet) {
    RootWorld w;
    AppRootView::Dependencies dependencies;
    dependencies.defaults = &w.defaults;
    dependencies.launchOnShow = false;
    MainWindow window(*w.coordinator, std::move(dependencies));
    window.show();
    // Sizes and positions are settled once a window is on screen, so both the window and the sheet
    // are waited for before anything is measured.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.findChild<QAction*>(QStringLiteral("keyboardShortcutsAction"))->trigger();
    auto* reference = window.findChild<KeyboardShortcutsView*>();
    ASSERT_TRUE(reference);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(reference));
    drainEvents();
    auto* scroll = reference->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    // The part of the sheet that the scroll area really shows, in the sheet's own coordinates, so
    // that label positions can be compared with it directly.
    const QRect visible(scroll->viewport()->mapTo(reference, QPoint(0, 0)), scroll->viewport()->size());
    const auto titles = reference->findChildren<QLabel*>(QStringLiteral("shortcutTitle"));
    const auto keys = reference->findChildren<QLabel*>(QStringLiteral("shortcutKeys"));
    // The expected number comes from the same table the view offers: sections of 4 and 3 rows add
    // 7, and then 7 titles and 7 key labels must exist. A row left out would otherwise pass
    // unnoticed.
    std::size_t rows = 0;
    for (const auto& column : KeyboardShortcutsView::columns()) {
        for (const auto& section : column) rows += section.rows.size();
    }
    ASSERT_EQ(static_cast<std::size_t>(titles.size()), rows);
    ASSERT_EQ(static_cast<std::size_t>(keys.size()), rows);
    for (const QList<QLabel*>& labels : {titles, keys}) {
        for (const QLabel* label : labels) {
            SCOPED_TRACE(label->text().toStdString());
            // QRect::right() is left plus width minus one on both sides of the comparison: a label
            // at 20 that is 100 wide ends at 119 and just fits a viewport 120 wide that starts at
            // 0.
            const QRect inSheet(label->mapTo(reference, QPoint(0, 0)), label->size());
            EXPECT_GE(inSheet.left(), visible.left());
            EXPECT_LE(inSheet.right(), visible.right());
            // The whole text fits the label: nothing cut at its edge.
            if (label->wordWrap()) {
                // A wrapping label gives way in height, so the height its text needs at the
                // present width is what has to fit.
                EXPECT_LE(label->heightForWidth(label->width()), label->height());
            } else {
                // Without wrapping the text stays on its lines, so a lack of room shows in the
                // width.
                EXPECT_LE(label->sizeHint().width(), label->width());
            }
        }
    }
    // Checks the content as a whole: anything wider than the viewport, not just the labels
    // measured above, could bring up this bar.
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    reference->close();
    drainEvents();
}

}  // namespace app_root_view_tests
