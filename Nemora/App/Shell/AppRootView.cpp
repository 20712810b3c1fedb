/*
 * Shows one of three pages, the start screen, a spinner or the repository screen, as the
 * coordinator's route says, and opens the error alert, the clone sheet and the first-run sheet
 * over them. The coordinator, the settings and the error presenter hold the state; their signals
 * lead to methods that compare it with what is on screen and change only what differs. The
 * constructor connects first and then runs those methods once, for state that was set earlier.
 * Slower work starts in start() and runs detached, with its errors sent to the presenter.
 */
#include "App/Shell/AppRootView.h"

#include "App/Coordinator/AppEnvironment.h"
#include "App/Coordinator/RepositoryViewModels.h"
#include "App/Shell/AppearanceController.h"
#include "App/Shell/CallbackURLFilter.h"
#include "App/Shell/MainView.h"
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Services/Analytics/AnalyticsReporting.h"
#include "Core/Services/Analytics/AnalyticsSource.h"
#include "Core/Services/Analytics/AppAnalyticsEvent.h"
#include "Core/Services/ErrorPresenter.h"
#include "Core/Services/Hosting/GitHubAuthManager.h"
#include "Core/Services/Hosting/GitHubConfig.h"
#include "Core/Services/Settings/AppSettings.h"
#include "Core/Services/UserDefaults.h"
#include "Core/Utilities/DetachedTask.h"
#include "Core/Utilities/Localized.h"
#include "Core/Utilities/VisibleText.h"
#include "DesignSystem/AccentSpinner.h"
#include "DesignSystem/PlainMessageBox.h"
#include "DesignSystem/ViewEnvironment.h"

#include <QDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace nemora {

namespace {

// Off screen at once, deleted once the current signal has run its course
// (the view may be the sender).
void retire(QWidget* widget) {
    widget->hide();
    widget->deleteLater();
}

// A page stays in the stack for good while the screen inside it comes and goes. The layout made
// here is the one that showRoute and showRepository add their screens to.
QWidget* page(QWidget* parent) {
    auto* widget = new QWidget(parent);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    return widget;
}

}  // namespace

// Two dependencies have fallbacks: without defaults the standard user defaults are used, and an
// empty callback scheme means the configured one. A null appearance controller is allowed too, and
// then appearance changes are ignored.
AppRootView::AppRootView(AppCoordinator& coordinator, Dependencies dependencies, QWidget* parent)
    : QWidget(parent),
      coordinator_(coordinator),
      screens_(std::move(dependencies.screens)),
      appearance_(dependencies.appearance),
      openSettings_(std::move(dependencies.openSettings)),
      defaults_(dependencies.defaults ? *dependencies.defaults : UserDefaults::standard()),
      callbackScheme_(dependencies.callbackScheme.isEmpty() ? GitHubConfig::callbackScheme()
                                                            : dependencies.callbackScheme),
      launchOnShow_(dependencies.launchOnShow),
      stack_(new QStackedWidget(this)),
      pickerPage_(page(stack_)),
      spinner_(new AccentSpinner(spinnerSize, std::nullopt, stack_)),
      repositoryPage_(page(stack_)),
      alert_(new PlainMessageBox(this)) {
    setObjectName(QStringLiteral("appRoot"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stack_);
    stack_->addWidget(pickerPage_);
    stack_->addWidget(spinner_);
    stack_->addWidget(repositoryPage_);
    followDisplaySettings();
    buildAlert();
    observeCoordinator();
    showRoute();
    syncAlert();
    syncCloneSheet();
}

// Shortcut hints and button titles, for every view below.
void AppRootView::followDisplaySettings() {
    AppSettings& settings = coordinator_.appSettings();
    ViewEnvironment& environment = ViewEnvironment::of(this);
    // The signals report only later changes, so the current values are copied once by hand.
    environment.setShowShortcutHints(settings.showShortcutHints());
    environment.setShowButtonTitles(settings.showButtonTitles());
    connect(&settings, &AppSettings::showShortcutHintsChanged, this,
            [this, &settings] { ViewEnvironment::of(this).setShowShortcutHints(settings.showShortcutHints()); });
    connect(&settings, &AppSettings::showButtonTitlesChanged, this,
            [this, &settings] { ViewEnvironment::of(this).setShowButtonTitles(settings.showButtonTitles()); });
}

// The one error alert, shown while the presenter says so.
void AppRootView::buildAlert() {
    alert_->setObjectName(QStringLiteral("errorAlert"));
    alert_->setIcon(QMessageBox::Warning);
    // Blocks this window only; other windows of the application stay usable.
    alert_->setWindowModality(Qt::WindowModal);
    alert_->setText(Localized(QStringLiteral("global.error")));
    alert_->addButton(Localized(QStringLiteral("global.dismiss")), QMessageBox::RejectRole);
    ErrorPresenter& presenter = coordinator_.env().errorPresenter();
    // Text and visibility change through separate signals. Both lead to the same method, which
    // reads both values afresh, so their order does not matter.
    connect(&presenter, &ErrorPresenter::isShowingChanged, this, &AppRootView::syncAlert);
    connect(&presenter, &ErrorPresenter::messageChanged, this, &AppRootView::syncAlert);
    // However the alert goes away, it is no longer showing.
    connect(alert_, &QDialog::finished, this, [this] { coordinator_.env().errorPresenter().setIsShowing(false); });
}

// The route, the settings, the account and the application's activity.
void AppRootView::observeCoordinator() {
    // The repository page needs the route and the view models, which are announced separately, so
    // each signal runs the whole of showRoute.
    connect(&coordinator_, &AppCoordinator::routeChanged, this, &AppRootView::showRoute);
    connect(&coordinator_, &AppCoordinator::currentViewModelsChanged, this, &AppRootView::showRoute);
    connect(&coordinator_, &AppCoordinator::isPresentingCloneChanged, this, &AppRootView::syncCloneSheet);
    connect(&coordinator_, &AppCoordinator::shouldOpenSettingsChanged, this, &AppRootView::syncShouldOpenSettings);
    AppSettings& settings = coordinator_.appSettings();
    connect(&settings, &AppSettings::appearanceChanged, this, &AppRootView::applyAppearance);
    connect(&settings, &AppSettings::autoFetchIntervalChanged, this,
            [this] { coordinator_.updateAutoFetchInterval(coordinator_.appSettings().autoFetchInterval()); });
    GitHubAuthManager& auth = coordinator_.env().authManager();
    connect(&auth, &GitHubAuthManager::isAuthenticatedChanged, this,
            [this, &auth] { coordinator_.authDidChange(auth.isAuthenticated()); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &AppRootView::applicationStateChanged);
    // Starts from the real state, so that the first signal counts only if it brings a change.
    wasActive_ = QGuiApplication::applicationState() == Qt::ApplicationActive;
}

AppRootView::~AppRootView() = default;

// Follows what the stack shows: a repository route whose main view does not exist yet is answered
// with the spinner.
QWidget* AppRootView::currentScreen() const {
    switch (screen_) {
        case Screen::welcome: return picker_;
        case Screen::loading: return spinner_;
        case Screen::repository: return mainView_ ? static_cast<QWidget*>(mainView_) : spinner_;
    }
    return nullptr;
}

bool AppRootView::hasSeenFirstRunWelcome() const {
    return defaults_.boolValue(QString::fromLatin1(hasSeenFirstRunWelcomeKey));
}

// False away from the repository screen. showRoute compares this and title() before and after a
// switch to decide whether to emit titleChanged.
bool AppRootView::titleMarker() const {
    return screen_ == Screen::repository && mainView_ && mainView_->hasChanges();
}

QString AppRootView::title() const {
    return screen_ == Screen::repository && mainView_ ? mainView_->title() : QString();
}

void AppRootView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A show event comes each time the window is shown again; start() lets only the first one
    // through.
    if (launchOnShow_) start();
}

void AppRootView::start() {
    if (started_) return;
    // Set before the work begins, so a call that arrives while it runs returns at once.
    started_ = true;
    applyAppearance();
    // Neither task is awaited: the welcome sheet below does not depend on either having finished.
    if (coordinator_.isAuthenticated()) runDetached(coordinator_.restoreSession());
    runDetached(coordinator_.bootstrap());
    if (!hasSeenFirstRunWelcome()) {
        firstRun_ = screens_.firstRunWelcome(coordinator_, [this] { dismissFirstRunWelcome(); }, this);
        firstRun_->setObjectName(QStringLiteral("firstRunSheet"));
        firstRun_->setWindowModality(Qt::WindowModal);
        // Any way of closing it counts as done.
        connect(firstRun_, &QDialog::finished, this, &AppRootView::dismissFirstRunWelcome);
        // open() returns at once, unlike exec(), so the event below is recorded while the sheet is
        // still up.
        firstRun_->open();
        coordinator_.env().analyticsReporter().track(AppAnalyticsEvent::firstRunWelcomeShown());
    }
}

// Reached from the sheet's own callback and from its finished signal, so it has to bear being
// called twice.
void AppRootView::dismissFirstRunWelcome() {
    if (firstRun_) {
        QDialog* dialog = firstRun_;
        // Cleared and disconnected before close(), which could otherwise emit finished and enter
        // this method again. The dialog may be the sender, so its deletion waits for the event
        // loop.
        firstRun_.clear();
        dialog->disconnect(this);
        dialog->close();
        dialog->deleteLater();
    }
    // The stored flag makes the rest happen once: a second call finds it set and records no second
    // dismissal.
    if (hasSeenFirstRunWelcome()) return;
    coordinator_.env().analyticsReporter().track(AppAnalyticsEvent::firstRunWelcomeDismissed());
    defaults_.setBool(QString::fromLatin1(hasSeenFirstRunWelcomeKey), true);
}

// Text that the filter does not accept for this scheme is dropped without a message.
void AppRootView::openURL(const QString& text) {
    const auto url = CallbackURLFilter::accept(text, callbackScheme_);
    if (!url) return;
    runDetached(completeSignIn(*url));
}

// The URL is taken by value so that it lives in the coroutine for as long as the sign-in takes; a
// reference into openURL would dangle after the first suspension.
QCoro::Task<void> AppRootView::completeSignIn(QUrl url) {
    // The view may be destroyed during the wait, so after it nothing of the view is touched until
    // this pointer has been tested.
    QPointer<AppRootView> self(this);
    auto handling = coordinator_.handleCallback(std::move(url));
    const bool completed = co_await std::move(handling);
    if (self && completed) emit self->signInCompleted();
}

void AppRootView::applicationStateChanged(Qt::ApplicationState state) {
    const bool active = state == Qt::ApplicationActive;
    // Inactive, hidden and suspended all count as not active, so going from inactive to hidden
    // records nothing and pauses nothing again.
    if (wasActive_ == active) return;
    wasActive_ = active;
    AnalyticsReporting& analytics = coordinator_.env().analyticsReporter();
    if (active) {
        analytics.track(AppAnalyticsEvent::becameActive());
        // Resuming needs an open session, while pausing below is done with or without one.
        if (coordinator_.currentSession()) coordinator_.resumeAutoFetch();
    } else {
        analytics.track(AppAnalyticsEvent::resignedActive());
        coordinator_.pauseAutoFetch();
    }
}

void AppRootView::applyAppearance() {
    if (appearance_) appearance_->apply(coordinator_.appSettings().appearance());
}

void AppRootView::syncShouldOpenSettings() {
    if (!coordinator_.shouldOpenSettings()) return;
    // The request is taken back before the settings open, so that a later one is a fresh change of
    // the flag. If this reset signals in turn, the nested call leaves at the first line.
    coordinator_.setShouldOpenSettings(false);
    if (openSettings_) openSettings_();
}

void AppRootView::syncAlert() {
    ErrorPresenter& presenter = coordinator_.env().errorPresenter();
    // Set whether or not the alert is up, so a new message replaces the text of one already open.
    alert_->setInformativeText(visibleText(presenter.message(), LineBreaks::keep));
    if (presenter.isShowing() && !alert_->isVisible()) {
        alert_->open();
    } else if (!presenter.isShowing() && alert_->isVisible()) {
        // done() hides the alert and emits finished, which sets the presenter to not showing. It
        // already is, so the two sides settle here.
        alert_->done(0);
    }
}

void AppRootView::syncCloneSheet() {
    // The flag and the pointer are compared together, so a repeated signal neither opens a second
    // sheet nor closes one twice.
    if (coordinator_.isPresentingClone() && !clone_) {
        clone_ = screens_.clone(
            coordinator_,
            [this](QString url, QUrl folder, AppCoordinator::CloneProgressHandler onProgress) {
                return cloneFromSheet(std::move(url), std::move(folder), std::move(onProgress));
            },
            this);
        clone_->setObjectName(QStringLiteral("cloneSheet"));
        clone_->setWindowModality(Qt::WindowModal);
        // Closing the sheet by hand only lowers the flag; the coordinator's signal then brings
        // control back here, and the branch below releases the dialog.
        connect(clone_, &QDialog::finished, this, [this] { coordinator_.setIsPresentingClone(false); });
        clone_->open();
    } else if (!coordinator_.isPresentingClone() && clone_) {
        QDialog* dialog = clone_;
        // Forgotten and disconnected first, so that close() cannot report finished and lower the
        // flag a second time.
        clone_.clear();
        dialog->disconnect(this);
        dialog->close();
        dialog->deleteLater();
    }
}

QCoro::Task<void> AppRootView::cloneFromSheet(QString url, QUrl folder,
                                              AppCoordinator::CloneProgressHandler onProgress) {
    // The coordinator outlives the window; the sheet's error goes back to it.
    AppCoordinator& coordinator = coordinator_;
    auto cloning = coordinator.clone(std::move(url), std::move(folder), AnalyticsSource::button, std::move(onProgress));
    // If the clone fails, the exception leaves from here and the next line is skipped: the flag
    // stays up and the sheet stays open to receive the error.
    co_await std::move(cloning);
    coordinator.setIsPresentingClone(false);
}

void AppRootView::showRoute() {
    Screen screen = Screen::welcome;
    switch (coordinator_.route()) {
        case AppCoordinator::Route::welcome: screen = Screen::welcome; break;
        case AppCoordinator::Route::loading: screen = Screen::loading; break;
        case AppCoordinator::Route::repository: screen = Screen::repository; break;
    }
    // Read before screen_ and the views change, since both answers depend on them. From loading to
    // a repository titled "demo", the title goes from empty to "demo" and titleChanged is emitted.
    const bool markedBefore = titleMarker();
    const QString titleBefore = title();
    const bool changed = screen != screen_;
    screen_ = screen;

    // Screens that do not belong to the new route go first, and their pointers are cleared at once
    // because the deletion itself comes later.
    if (screen != Screen::welcome && picker_) {
        retire(picker_);
        picker_.clear();
    }
    if (screen != Screen::repository && mainView_) {
        retire(mainView_);
        mainView_.clear();
    }
    switch (screen) {
        case Screen::welcome:
            // The start screen's own state starts fresh each time.
            if (!picker_) {
                picker_ = screens_.picker(coordinator_, pickerPage_);
                pickerPage_->layout()->addWidget(picker_);
            }
            stack_->setCurrentWidget(pickerPage_);
            break;
        case Screen::loading:
            stack_->setCurrentWidget(spinner_);
            break;
        case Screen::repository:
            showRepository();
            break;
    }
    // A switch to a repository that is ready can emit this twice, once in showRepository for the
    // new main view and once here, so listeners must bear a repeat.
    if (changed) emit screenChanged();
    if (titleMarker() != markedBefore || title() != titleBefore) emit titleChanged();
}

// Null except on the repository screen with a main view; the toolbar belongs to that view and goes
// with it, so ask again after screenChanged.
QToolBar* AppRootView::toolbar() const {
    return screen_ == Screen::repository && mainView_ ? mainView_->toolbar() : nullptr;
}

void AppRootView::showRepository() {
    // Null when the route has changed ahead of the view models. The spinner stands in, and
    // currentViewModelsChanged runs showRoute again.
    RepositoryViewModels* viewModels = coordinator_.currentViewModels();
    if (!viewModels) {
        // Between the route and its view models: nothing empty on screen.
        if (mainView_) {
            retire(mainView_);
            mainView_.clear();
        }
        stack_->setCurrentWidget(spinner_);
        return;
    }
    // Another folder, or new view models of the same one: a new screen.
    if (mainView_ && (&mainView_->viewModels() != viewModels ||
                      mainView_->repositoryFolder() != viewModels->session().context().repoURL())) {
        retire(mainView_);
        mainView_.clear();
    }
    if (!mainView_) {
        // Reached on the first showing and after a replacement. While the view models and folder
        // stay the same, the existing screen is kept together with its state.
        mainView_ = new MainView(*viewModels, coordinator_, screens_.repository, repositoryPage_);
        // The screen never outlives what it shows, even while retired and
        // waiting for deletion.
        connect(viewModels, &RepositoryViewModels::aboutToBeDestroyed, this,
                [this, screen = QPointer<MainView>(mainView_)] {
                    // The view models of a retired screen may go after a newer screen has taken
                    // its place, so the member is cleared only if it still names this one. If the
                    // retired screen has already been deleted, its pointer is null and the delete
                    // does nothing.
                    if (mainView_ == screen) mainView_.clear();
                    delete screen.data();
                });
        repositoryPage_->layout()->addWidget(mainView_);
        connect(mainView_, &MainView::hasChangesChanged, this, &AppRootView::titleChanged);
        connect(mainView_, &MainView::titleChanged, this, &AppRootView::titleChanged);
        emit screenChanged();
    }
    stack_->setCurrentWidget(repositoryPage_);
}

void AppRootView::runDetached(QCoro::Task<void> task) {
    // The handler holds the presenter and not the view, so reporting an error touches no member of
    // this class. The alert then appears through the presenter's signals and syncAlert.
    startDetached(this, std::move(task), [presenter = &coordinator_.env().errorPresenter()](std::exception_ptr error) {
        presenter->showAlert(std::move(error));
    });
}

}  // namespace nemora
