#include "App/Screenshots/ScreenshotCatalog.h"
#include "App/Screenshots/ScreenshotWriter.h"
#include "App/Shell/ApplicationOptions.h"
#include "App/Shell/FirstPaintNotifier.h"
#include "App/Shell/MainWindow.h"
#include "App/Shell/QuitSignalWatcher.h"
#include "Core/Services/Authentication/KeychainService.h"

#include <QApplication>

#include <cstdio>

using namespace nemora;

int main(int argc, char** argv) {
    QApplication application(argc, argv);

    QString error;
    const std::optional<ApplicationOptions> options = ApplicationOptions::parse(QApplication::arguments(), error);
    if (!options) {
        std::fprintf(stderr, "nemora: %s\n", qPrintable(error));
        return 2;
    }

    MainWindow window(options->repositoryPath);

    if (options->screenshotFolder) {
        ScreenshotContext context{window, options->repositoryPath};
        const QStringList failures = ScreenshotWriter(*options->screenshotFolder).write(screenshotCatalog(), context);
        for (const QString& failure : failures) std::fprintf(stderr, "nemora: screenshot %s\n", qPrintable(failure));
        return failures.isEmpty() ? 0 : 1;
    }

    QuitSignalWatcher quitSignals;
    QObject::connect(&quitSignals, &QuitSignalWatcher::quitRequested, &application, [] { QApplication::quit(); });

    if (options->reportFirstPaint) {
        auto* notifier = new FirstPaintNotifier(&window, &application);
        QObject::connect(notifier, &FirstPaintNotifier::firstPainted, [] {
            std::fprintf(stderr, "%s\n", ApplicationOptions::firstPaintLine);
            std::fflush(stderr);
        });
    }

    window.show();
    const int code = QApplication::exec();
    // A sign-out or session save made just before quitting must reach the
    // keyring while the application (and its bus connection) still exists.
    KeychainService::waitForPendingWrites();
    return code;
}
