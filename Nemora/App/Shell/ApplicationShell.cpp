/*
 * Wires the settings, the coordinator, the appearance and the two windows together, and on closing
 * takes down the main window and the coordinator. Accent colour changes flow from the settings to
 * the table selection and the view environment. close() ends in settle(), which alternates between
 * waiting for two thread pools and running the event loop.
 */
#include "App/Shell/ApplicationShell.h"

#include "App/Coordinator/AppCoordinator.h"
#include "App/Coordinator/AppEnvironment.h"
#include "App/Shell/AppRootView.h"
#include "App/Shell/MainWindow.h"
#include "App/Shell/SettingsWindowPresenter.h"
#include "Core/Utilities/BlockingCall.h"
#include "DesignSystem/Tables/TableSelectionStyle.h"
#include "DesignSystem/ViewEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThreadPool>

#include <algorithm>

namespace nemora {

namespace {

// Events handled after a call ends may start another call, so pools found idle once are not proof
// that the work is over.
constexpr int settleRounds = 10;

}  // namespace

ApplicationShell::ApplicationShell(const QString& callbackScheme, bool live)
    : environment_(std::make_shared<AppEnvironment>()),
      coordinator_(std::make_unique<AppCoordinator>(environment_, settings_)),
      appearance_(live) {
    TableSelectionStyle::applyAccentSelection(settings_.accentColor());
    ViewEnvironment& views = ViewEnvironment::application();
    views.setShortcutHintMonitor(&hintMonitor_);
    views.setAnalyticsReporter(environment_->analyticsReporter());
    views.setAppAccentColor(settings_.accentColor());
    QObject::connect(&settings_, &AppSettings::accentColorHexChanged, &views, [this, &views] {
        TableSelectionStyle::updateAccentSelection(settings_.accentColor());
        views.setAppAccentColor(settings_.accentColor());
    });

    AppRootView::Dependencies dependencies;
    // The factory is copied out here, before `dependencies` is moved into the main window.
    settingsWindow_ = std::make_unique<SettingsWindowPresenter>(
        [this, makeSettings = dependencies.screens.settings](QWidget* parent) {
            return makeSettings(*coordinator_, appearance_, parent);
        });
    dependencies.appearance = &appearance_;
    dependencies.openSettings = [this] { settingsWindow_->show(); };
    dependencies.callbackScheme = callbackScheme;
    dependencies.launchOnShow = live;
    window_ = std::make_unique<MainWindow>(*coordinator_, std::move(dependencies));
}

ApplicationShell::~ApplicationShell() { close(); }

bool ApplicationShell::close() {
    // The destructor after an explicit close() finds both gone and has nothing to wait for.
    if (!window_ && !coordinator_) return true;
    // The window was built on a reference to the coordinator, so it goes first.
    window_.reset();
    coordinator_.reset();
    return settle();
}

bool ApplicationShell::settle(std::chrono::milliseconds bound) {
    const QDeadlineTimer deadline(bound);
    auto waitFor = [&deadline](QThreadPool& pool) {
        // One deadline spans all rounds; once it has passed, the wait is 0 and only asks whether
        // the pool is idle.
        return pool.waitForDone(static_cast<int>(std::max<qint64>(0, deadline.remainingTime())));
    };
    bool idle = false;
    for (int round = 0; round < settleRounds; ++round) {
        idle = waitFor(blockingCallPool()) && waitFor(remoteCallPool());
        // Sent by hand, as processEvents() can leave deferred deletions waiting.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (!idle && deadline.hasExpired()) return false;
    }
    return idle;
}

}  // namespace nemora
