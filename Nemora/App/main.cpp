#include "App/Coordinator/AppCoordinator.h"
#include "App/Coordinator/AppEnvironment.h"
#include "App/Screenshots/ScreenshotCatalog.h"
#include "App/Screenshots/ScreenshotWriter.h"
#include "App/Shell/AppRootView.h"
#include "App/Shell/AppearanceController.h"
#include "App/Shell/ApplicationOptions.h"
#include "App/Shell/CallbackServer.h"
#include "App/Shell/DesktopEntry.h"
#include "App/Shell/FirstPaintNotifier.h"
#include "App/Shell/MainWindow.h"
#include "App/Shell/NemoraApp.h"
#include "App/Shell/QuitSignalWatcher.h"
#include "App/Shell/SettingsWindowPresenter.h"
#include "Core/Services/Analytics/AnalyticsSource.h"
#include "Core/Services/Authentication/KeychainService.h"
#include "Core/Services/Hosting/GitHubConfig.h"
#include "Core/Services/Settings/AppSettings.h"
#include "Core/Services/SoftwareUpdate/CurrentAppVersion.h"
#include "Core/Utilities/BlockingCall.h"
#include "DesignSystem/ShortcutHintMonitor.h"
#include "DesignSystem/Tables/TableSelectionStyle.h"
#include "DesignSystem/ViewEnvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThreadPool>
#include <QStandardPaths>

#include <cstdio>
#include <memory>

using namespace nemora;

namespace {

constexpr int settleRounds = 10;

// Lets the work the closed sessions still had in flight end (each await
// then sees its cancellation) before the application goes.
void settle() {
    for (int round = 0; round < settleRounds; ++round) {
        blockingCallPool().waitForDone();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    // --help and --version answer before anything needs a display.
    QStringList rawArguments;
    for (int i = 0; i < argc; ++i) rawArguments << QString::fromLocal8Bit(argv[i]);
    if (const auto output = ApplicationOptions::immediateOutput(rawArguments)) {
        std::fputs(output->toLocal8Bit().constData(), stdout);
        return 0;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationVersion(CurrentAppVersion::buildVersion());

    QString error;
    const std::optional<ApplicationOptions> options = ApplicationOptions::parse(QApplication::arguments(), error);
    if (!options) {
        std::fprintf(stderr, "nemora: %s\n", qPrintable(error));
        return 2;
    }
    const bool screenshots = options->screenshotFolder.has_value();
    const QString scheme = GitHubConfig::callbackScheme();

    // Started again (by the user, with a folder, or by the desktop for a
    // sign-in callback): the running instance takes over, and this one ends.
    CallbackServer callbacks(scheme);
    if (!screenshots) {
        QString reason;
        const CallbackServer::Start start = callbacks.listenOrHandOver(
            CallbackServer::messagesFor(options->openedURL, options->repositoryPath, scheme), &reason);
        if (start == CallbackServer::Start::handedOver) return 0;
        if (start == CallbackServer::Start::alone) {
            std::fprintf(stderr, "nemora: running on its own: %s\n", qPrintable(reason));
        }
        // The handler is set again only when the entry changed, so a choice the
        // user made since stays.
        const auto written = DesktopEntry::write(QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation),
                                                 QCoreApplication::applicationFilePath(), scheme, NemoraApp::appName());
        if (written.value_or(false)) DesktopEntry::registerHandler(scheme);
    }

    // Built once, in this order; both windows share the monitor and the environment.
    ShortcutHintMonitor hintMonitor;
    AppSettings settings;
    auto environment = std::make_shared<AppEnvironment>();
    auto owner = std::make_unique<AppCoordinator>(environment, settings);
    AppCoordinator& coordinator = *owner;
    TableSelectionStyle::applyAccentSelection(settings.accentColor());
    ViewEnvironment& views = ViewEnvironment::application();
    views.setShortcutHintMonitor(&hintMonitor);
    views.setAnalyticsReporter(environment->analyticsReporter());
    views.setAppAccentColor(settings.accentColor());
    QObject::connect(&settings, &AppSettings::accentColorHexChanged, &views, [&settings, &views] {
        TableSelectionStyle::updateAccentSelection(settings.accentColor());
        views.setAppAccentColor(settings.accentColor());
    });

    AppearanceController appearance(!screenshots);
    AppRootView::Dependencies dependencies;
    SettingsWindowPresenter settingsWindow(
        [&coordinator, &appearance, makeSettings = dependencies.screens.settings](QWidget* parent) {
            return makeSettings(coordinator, appearance, parent);
        });
    dependencies.appearance = &appearance;
    dependencies.openSettings = [&settingsWindow] { settingsWindow.show(); };
    dependencies.callbackScheme = scheme;
    dependencies.launchOnShow = !screenshots;
    auto windowOwner = std::make_unique<MainWindow>(coordinator, std::move(dependencies));
    MainWindow& window = *windowOwner;
    // The window, then the coordinator and its sessions, while the event loop can still end their work.
    auto closeAll = [&] {
        windowOwner.reset();
        owner.reset();
        settle();
    };

    if (screenshots) {
        appearance.apply(settings.appearance());
        ScreenshotContext context{window, options->repositoryPath};
        const QStringList failures = ScreenshotWriter(*options->screenshotFolder).write(screenshotCatalog(), context);
        for (const QString& failure : failures) std::fprintf(stderr, "nemora: screenshot %s\n", qPrintable(failure));
        // Scenes that stand alone own sessions of their own: close them while
        // the event loop can still end their work.
        QList<QPointer<QWidget>> scenes;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget != &window && !widget->parentWidget() && widget->testAttribute(Qt::WA_DeleteOnClose)) {
                scenes.append(widget);
            }
        }
        for (const QPointer<QWidget>& scene : scenes) {
            if (scene) scene->close();
        }
        settle();
        closeAll();
        return failures.isEmpty() ? 0 : 1;
    }

    QuitSignalWatcher quitSignals;
    QObject::connect(&quitSignals, &QuitSignalWatcher::quitRequested, &application, [] { QApplication::quit(); });
    const auto bringForward = [&window] {
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
        window.raise();
        window.activateWindow();
    };
    // Only a callback that completed the user's sign-in brings the window up.
    QObject::connect(&callbacks, &CallbackServer::urlReceived, &window,
                     [&window](const QString& text) { window.rootView().openURL(text); });
    QObject::connect(&window.rootView(), &AppRootView::signInCompleted, &window, bringForward);
    QObject::connect(&callbacks, &CallbackServer::raiseRequested, &window, bringForward);
    QObject::connect(&callbacks, &CallbackServer::openRequested, &window,
                     [&coordinator, bringForward](const QString& folder) {
                         coordinator.addOrSelectWorkspace({{QUrl::fromLocalFile(folder)}, nullptr},
                                                          AnalyticsSource::command);
                         bringForward();
                     });

    if (options->reportFirstPaint) {
        auto* notifier = new FirstPaintNotifier(&window, &application);
        QObject::connect(notifier, &FirstPaintNotifier::firstPainted, [sinceStart] {
            std::fprintf(stderr, "%s\n", qPrintable(ApplicationOptions::firstPaintReport(sinceStart.elapsed())));
            std::fflush(stderr);
        });
    }

    // The asked folder starts opening before the window's start-up, which
    // then leaves the last workspace unread.
    if (options->repositoryPath) {
        coordinator.addOrSelectWorkspace({{QUrl::fromLocalFile(*options->repositoryPath)}, nullptr},
                                         AnalyticsSource::command);
    }
    window.show();
    if (options->openedURL) window.rootView().openURL(*options->openedURL);
    const int code = QApplication::exec();
    closeAll();
    // A sign-out or session save made just before quitting must reach the
    // keyring while the application (and its bus connection) still exists.
    KeychainService::waitForPendingWrites();
    return code;
}
