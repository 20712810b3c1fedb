// nemora-screenshots [--dark] <kind> <folder>: builds a fixture repository
// of <kind> in a scratch folder and writes a PNG of every screen of the
// application over it to <folder>, in the light appearance or, with --dark,
// with Dark chosen in Settings. Exits 1 when a screen did not render (each
// one named on standard error), 2 on a command line it does not take.
#include "App/Shell/AppearanceController.h"
#include "App/Shell/ApplicationOptions.h"
#include "App/Shell/ApplicationShell.h"
#include "App/Shell/MainWindow.h"
#include "Core/Services/Hosting/GitHubConfig.h"
#include "Core/Services/SoftwareUpdate/CurrentAppVersion.h"
#include "Support/Fixtures/FixtureRepository.h"
#include "Tools/Screenshots/ScreenshotCatalog.h"
#include "Tools/Screenshots/ScreenshotWriter.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>
#include <string_view>

using namespace nemora;
using namespace nemora::fixtures;

namespace {

// Made before the application exists, whose git and settings then see only
// the fixture's configuration and home.
std::optional<FixtureRepository> makeFixture(FixtureKind kind, const QTemporaryDir& scratch) {
    try {
        FixtureRepository fixture = FixtureRepository::create(kind, scratch.filePath(QStringLiteral("fixture")).toStdString());
        for (const auto& [name, value] : fixture.environment()) qputenv(name.c_str(), QByteArray::fromStdString(value));
        return fixture;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "nemora-screenshots: the fixture repository could not be made: %s\n", failure.what());
        return std::nullopt;
    }
}

// Scenes that stand alone own sessions of their own: close them while the
// event loop can still end their work.
void closeStandaloneScenes(const QWidget& window) {
    QList<QPointer<QWidget>> scenes;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget != &window && !widget->parentWidget() && widget->testAttribute(Qt::WA_DeleteOnClose)) {
            scenes.append(widget);
        }
    }
    for (const QPointer<QWidget>& scene : scenes) {
        if (scene) scene->close();
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool dark = argc == 4 && std::string_view(argv[1]) == "--dark";
    const int first = dark ? 2 : 1;
    const std::optional<FixtureKind> kind = argc == first + 2 ? fixtureKindNamed(argv[first]) : std::nullopt;
    if (!kind) {
        std::fputs("usage: nemora-screenshots [--dark] standard|merge-conflict|large-history|hostile <folder>\n",
                   stderr);
        return 2;
    }
    const QString folder = QDir(QString::fromLocal8Bit(argv[first + 1])).absolutePath();
    const QTemporaryDir scratch;
    const std::optional<FixtureRepository> fixture = makeFixture(*kind, scratch);
    if (!fixture) return 1;

    QApplication application(argc, argv);
    QApplication::setApplicationVersion(CurrentAppVersion::buildVersion());
    ApplicationShell shell(GitHubConfig::callbackScheme(), false);
    // Dark is chosen as the user chooses it, so Settings shows the choice;
    // otherwise the appearance is the one a new user starts with.
    if (dark) shell.settings().setAppearance(AppearanceSetting::dark);
    shell.appearance().apply(shell.settings().appearance());

    QString refused;
    ScreenshotContext context{shell.window(),
                              ApplicationOptions::repositoryFolder(
                                  QString::fromStdString(fixture->repository().string()), refused),
                              &*fixture};
    const QStringList failures = ScreenshotWriter(folder).write(screenshotCatalog(), context);
    for (const QString& failure : failures) std::fprintf(stderr, "nemora-screenshots: %s\n", qPrintable(failure));
    closeStandaloneScenes(shell.window());
    // The scenes run only local git: their work ends, however long the
    // sanitizers make it.
    ApplicationShell::settle(std::chrono::minutes(5));
    shell.close();
    return failures.isEmpty() ? 0 : 1;
}
