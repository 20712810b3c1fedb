// The built `nemora` program on the offscreen platform: it starts, paints its
// window, and quits cleanly on a signal.
#include "App/Shell/ApplicationOptions.h"
#include "Core/Services/SoftwareUpdate/CurrentAppVersion.h"
#include "Support/Fixtures/FixtureRepository.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

// Named apart so that the unity build can join it with other tests.
namespace application_process_tests {

using namespace nemora;
using nemora::fixtures::FixtureKind;
using nemora::fixtures::FixtureRepository;

namespace {

// Generous: the test flavour runs the application under the sanitizers.
constexpr int startBoundMs = 60000;
constexpr int quitBoundMs = 20000;

// The program keeps its settings, desktop entry and callback socket under
// `home`, never the user's own.
void startApplication(QProcess& app, const QStringList& arguments, const QString& home) {
    QDir().mkpath(home + QStringLiteral("/run"));
    QFile::setPermissions(home + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::SeparateChannels);
    // waitForReadyRead() waits on the read channel; the line comes on standard error.
    app.setReadChannel(QProcess::StandardError);
    app.start(QStringLiteral(NEMORA_APP_BINARY), arguments);
}

// Reads standard error until `line` appears; false when the process ends or
// the bound passes first.
bool waitForLine(QProcess& app, const char* line, QByteArray& seen) {
    QDeadlineTimer deadline(startBoundMs);
    while (!seen.contains(line)) {
        if (deadline.hasExpired()) return false;
        if (!app.waitForReadyRead(static_cast<int>(deadline.remainingTime())) && app.state() != QProcess::Running) {
            seen += app.readAllStandardError();
            return seen.contains(line);
        }
        seen += app.readAllStandardError();
    }
    return true;
}

}  // namespace

TEST(ApplicationProcessTest, ShowsItsWindowAndQuitsCleanlyOnASignal) {
    QTemporaryDir dir;
    const auto fixture = FixtureRepository::create(FixtureKind::standard, dir.path().toStdString() + "/fixture");

    for (int signalNumber : {SIGTERM, SIGINT}) {
        QProcess app;
        startApplication(app, {QStringLiteral("--report-first-paint"), QStringLiteral("--open"),
                               QString::fromStdString(fixture.repository().string())},
                         dir.filePath(QStringLiteral("home")));
        ASSERT_TRUE(app.waitForStarted()) << app.errorString().toStdString();
        QByteArray seen;
        ASSERT_TRUE(waitForLine(app, ApplicationOptions::firstPaintLine, seen)) << seen.toStdString();
        // The line carries the milliseconds since the start.
        static const QRegularExpression report(QStringLiteral("nemora: first paint after \\d+ ms\n"));
        ASSERT_TRUE(waitForLine(app, "\n", seen));
        EXPECT_TRUE(report.match(QString::fromUtf8(seen)).hasMatch()) << seen.toStdString();

        ::kill(static_cast<pid_t>(app.processId()), signalNumber);
        ASSERT_TRUE(app.waitForFinished(quitBoundMs)) << "signal " << signalNumber;
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << "signal " << signalNumber;
        EXPECT_EQ(app.exitCode(), 0) << "signal " << signalNumber << ": " << app.readAllStandardError().toStdString();
    }
}

// No display at all: no platform named, no X or Wayland server to reach.
TEST(ApplicationProcessTest, HelpAndVersionPrintAndQuitWithoutADisplay) {
    QTemporaryDir dir;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) environment.remove(QLatin1String(name));
    environment.insert(QStringLiteral("HOME"), dir.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    const std::pair<const char*, QString> cases[] = {
        {"--help", ApplicationOptions::usage()},
        {"--version", QStringLiteral("nemora ") + CurrentAppVersion::buildVersion() + u'\n'},
    };
    for (const auto& [option, expected] : cases) {
        QProcess app;
        app.setProcessEnvironment(environment);
        app.start(QStringLiteral(NEMORA_APP_BINARY), {QLatin1String(option)});
        ASSERT_TRUE(app.waitForFinished(startBoundMs)) << option;
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << option;
        EXPECT_EQ(app.exitCode(), 0) << option << ": " << app.readAllStandardError().toStdString();
        EXPECT_EQ(QString::fromUtf8(app.readAllStandardOutput()), expected) << option;
    }
}

TEST(ApplicationProcessTest, RefusesAFolderThatIsNoRepository) {
    QTemporaryDir dir;
    QProcess app;
    startApplication(app, {QStringLiteral("--open"), dir.path()}, dir.filePath(QStringLiteral("home")));
    ASSERT_TRUE(app.waitForFinished(startBoundMs));
    EXPECT_EQ(app.exitCode(), 2);
    EXPECT_TRUE(app.readAllStandardError().contains(dir.path().toUtf8()));
}

TEST(ApplicationProcessTest, WritesTheScreenshotsOfTheOpenRepositoryAndExits) {
    QTemporaryDir dir;
    const auto fixture = FixtureRepository::create(FixtureKind::standard, dir.path().toStdString() + "/fixture");
    const QString shots = dir.filePath(QStringLiteral("shots"));

    QProcess app;
    startApplication(app, {QStringLiteral("--open"), QString::fromStdString(fixture.repository().string()),
                           QStringLiteral("--screenshots"), shots},
                     dir.filePath(QStringLiteral("home")));
    ASSERT_TRUE(app.waitForFinished(startBoundMs));
    EXPECT_EQ(app.exitCode(), 0) << app.readAllStandardError().toStdString();
    EXPECT_FALSE(QImage(shots + QStringLiteral("/main-window.png")).isNull());
    // The start screen, and the repository screen of the folder given.
    EXPECT_EQ(QImage(shots + QStringLiteral("/welcome.png")).size(), QSize(1280, 800));
    EXPECT_EQ(QImage(shots + QStringLiteral("/repository.png")).size(), QSize(1280, 800));
    EXPECT_EQ(QImage(shots + QStringLiteral("/about.png")).size(), QSize(520, 180));
}

}  // namespace application_process_tests
