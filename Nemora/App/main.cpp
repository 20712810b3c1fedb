#include "App/Coordinator/AppCoordinator.h"
#include "App/Shell/AppRootView.h"
#include "App/Shell/ApplicationOptions.h"
#include "App/Shell/ApplicationShell.h"
#include "App/Shell/CallbackServer.h"
#include "App/Shell/DesktopEntry.h"
#include "App/Shell/FirstPaintNotifier.h"
#include "App/Shell/MainWindow.h"
#include "App/Shell/NemoraApp.h"
#include "App/Shell/QuitSignalWatcher.h"
#include "Core/Services/Analytics/AnalyticsSource.h"
#include "Core/Services/Authentication/KeychainService.h"
#include "Core/Services/Hosting/GitHubConfig.h"
#include "Core/Services/SoftwareUpdate/CurrentAppVersion.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

using namespace nemora;

namespace {

// What --help or --version print; read before anything needs a display.
std::optional<QString> immediateOutput(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return ApplicationOptions::immediateOutput(arguments);
}

std::optional<ApplicationOptions> parseOptions() {
    QString error;
    std::optional<ApplicationOptions> options = ApplicationOptions::parse(QApplication::arguments(), error);
    if (!options) std::fprintf(stderr, "nemora: %s\n", qPrintable(error));
    return options;
}

// Started again (by the user, with a folder, or by the desktop for a sign-in
// callback): the running instance takes over, and this one ends. True when
// it did.
bool handedOver(CallbackServer& callbacks, const ApplicationOptions& options, const QString& scheme) {
    QString reason;
    const CallbackServer::Start start = callbacks.listenOrHandOver(
        CallbackServer::messagesFor(options.openedURL, options.repositoryPath, scheme), &reason);
    if (start == CallbackServer::Start::alone) {
        std::fprintf(stderr, "nemora: running on its own: %s\n", qPrintable(reason));
    }
    return start == CallbackServer::Start::handedOver;
}

// The handler is set again only when the entry changed, so a choice the user
// made since stays.
void registerDesktopEntry(const QString& scheme) {
    const auto written = DesktopEntry::write(QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation),
                                             QCoreApplication::applicationFilePath(), scheme, NemoraApp::appName());
    if (written.value_or(false)) DesktopEntry::registerHandler(scheme);
}

void openFolder(AppCoordinator& coordinator, const QString& folder) {
    coordinator.addOrSelectWorkspace({{QUrl::fromLocalFile(folder)}, nullptr}, AnalyticsSource::command);
}

// Later starts reach the window through `callbacks`; only a callback that
// completed the user's sign-in brings the window up.
void followLaterStarts(CallbackServer& callbacks, ApplicationShell& shell) {
    MainWindow& window = shell.window();
    const auto bringForward = [&window] {
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
        window.raise();
        window.activateWindow();
    };
    QObject::connect(&callbacks, &CallbackServer::urlReceived, &window,
                     [&window](const QString& text) { window.rootView().openURL(text); });
    QObject::connect(&window.rootView(), &AppRootView::signInCompleted, &window, bringForward);
    QObject::connect(&callbacks, &CallbackServer::raiseRequested, &window, bringForward);
    QObject::connect(&callbacks, &CallbackServer::openRequested, &window,
                     [&coordinator = shell.coordinator(), bringForward](const QString& folder) {
                         openFolder(coordinator, folder);
                         bringForward();
                     });
}

void reportFirstPaint(MainWindow& window, const QElapsedTimer& sinceStart) {
    auto* notifier = new FirstPaintNotifier(&window, QCoreApplication::instance());
    QObject::connect(notifier, &FirstPaintNotifier::firstPainted, [sinceStart] {
        std::fprintf(stderr, "%s\n", qPrintable(ApplicationOptions::firstPaintReport(sinceStart.elapsed())));
        std::fflush(stderr);
    });
}

void reportRepositoryShown(AppCoordinator& coordinator) {
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(&coordinator, &AppCoordinator::routeChanged, &coordinator, [&coordinator, connection] {
        if (coordinator.route() != AppCoordinator::Route::repository) return;
        QObject::disconnect(*connection);
        std::fprintf(stderr, "%s\n", ApplicationOptions::repositoryShownLine);
        std::fflush(stderr);
    });
}

// The asked folder starts opening before the window's start-up, which then
// leaves the last workspace unread.
void show(ApplicationShell& shell, const ApplicationOptions& options) {
    if (options.repositoryPath) openFolder(shell.coordinator(), *options.repositoryPath);
    shell.window().show();
    if (options.openedURL) shell.window().rootView().openURL(*options.openedURL);
}

// A git run the user started still waits on a remote past the bound. Its
// git ends by itself once the remote has been silent for the stall bound;
// the process does not wait, nor tear down what that run's thread still uses.
[[noreturn]] void leaveWithoutWaiting(int code) {
    std::fflush(nullptr);
    std::_Exit(code);
}

}  // namespace

int main(int argc, char** argv) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    if (const auto output = immediateOutput(argc, argv)) {
        std::fputs(output->toLocal8Bit().constData(), stdout);
        return 0;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationVersion(CurrentAppVersion::buildVersion());
    const std::optional<ApplicationOptions> options = parseOptions();
    if (!options) return 2;

    const QString scheme = GitHubConfig::callbackScheme();
    CallbackServer callbacks(scheme);
    if (handedOver(callbacks, *options, scheme)) return 0;
    registerDesktopEntry(scheme);

    ApplicationShell shell(scheme);
    QuitSignalWatcher quitSignals;
    QObject::connect(&quitSignals, &QuitSignalWatcher::quitRequested, &application, [] { QApplication::quit(); });
    followLaterStarts(callbacks, shell);
    if (options->reportFirstPaint) {
        reportFirstPaint(shell.window(), sinceStart);
        reportRepositoryShown(shell.coordinator());
    }
    show(shell, *options);

    const int code = QApplication::exec();
    // A start from here on shows a window of its own, however long the rest takes.
    callbacks.stopListening();
    const bool settled = shell.close();
    // A sign-out or session save made just before quitting must reach the
    // keyring while the application (and its bus connection) still exists.
    KeychainService::waitForPendingWrites();
    if (!settled) leaveWithoutWaiting(code);
    return code;
}
