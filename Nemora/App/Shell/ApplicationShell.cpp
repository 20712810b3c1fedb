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

namespace nemora {

namespace {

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

void ApplicationShell::close() {
    if (!window_ && !coordinator_) return;
    window_.reset();
    coordinator_.reset();
    settle();
}

void ApplicationShell::settle() {
    for (int round = 0; round < settleRounds; ++round) {
        blockingCallPool().waitForDone();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

}  // namespace nemora
