// The built `nemora` program on the offscreen platform: it starts, paints its
// window, quits cleanly on a signal, and stays the one instance of its user.
#include "App/Shell/ApplicationOptions.h"
#include "Core/Domain/Workspace.h"
#include "Core/Services/SoftwareUpdate/CurrentAppVersion.h"
#include "Core/Services/WorkspaceService.h"
#include "Support/Fixtures/FixtureRepository.h"
#include "Support/SilentRemote.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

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
void startApplication(QProcess& app, const QStringList& arguments, const QString& home,
                      const QProcessEnvironment& extra = {}) {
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
    environment.insert(extra);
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

// The workspace folders the program of `home` remembers, as its settings file holds them.
QStringList rememberedWorkspaces(const QString& home) {
    QFile file(home + QStringLiteral("/config/nemora/defaults.json"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QJsonObject settings = QJsonDocument::fromJson(file.readAll()).object();
    const QString list = settings.value(QString::fromLatin1(WorkspaceService::workspacesKey)).toString();
    QStringList folders;
    for (const QJsonValue& record : QJsonDocument::fromJson(list.toUtf8()).array()) {
        if (const auto workspace = Workspace::fromJson(record)) folders << QDir::cleanPath(workspace->path.toLocalFile());
    }
    return folders;
}

// Polls the settings file until every folder is remembered there.
bool waitUntilRemembered(const QString& home, const QStringList& folders) {
    QDeadlineTimer deadline(startBoundMs);
    while (!deadline.hasExpired()) {
        const QStringList remembered = rememberedWorkspaces(home);
        if (std::all_of(folders.begin(), folders.end(), [&](const QString& f) { return remembered.contains(f); })) {
            return true;
        }
        QThread::msleep(50);
    }
    return false;
}

void quitWithSignal(QProcess& app) {
    ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
    ASSERT_TRUE(app.waitForFinished(quitBoundMs));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0) << app.readAllStandardError().toStdString();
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

// Started with another folder than the one it last showed: only the asked
// repository is read. Each git the program starts names its work tree in
// git's own trace, which the program's environment passes on.
TEST(ApplicationProcessTest, OpeningAnotherFolderReadsOnlyThatRepository) {
    QTemporaryDir dir;
    QStringList repositories;
    for (const char* name : {"/last", "/asked"}) {
        const auto fixture = FixtureRepository::create(FixtureKind::standard, dir.path().toStdString() + name);
        repositories << QFileInfo(QString::fromStdString(fixture.repository().string())).canonicalFilePath();
    }
    const QString home = dir.filePath(QStringLiteral("home"));
    {
        QProcess app;
        startApplication(app, {QStringLiteral("--open"), repositories[0]}, home);
        ASSERT_TRUE(app.waitForStarted()) << app.errorString().toStdString();
        ASSERT_TRUE(waitUntilRemembered(home, {repositories[0]}));
        quitWithSignal(app);
    }

    const QString trace = dir.filePath(QStringLiteral("trace.json"));
    QProcessEnvironment tracing;
    tracing.insert(QStringLiteral("GIT_TRACE2_EVENT"), trace);
    QProcess app;
    startApplication(app, {QStringLiteral("--report-first-paint"), QStringLiteral("--open"), repositories[1]}, home,
                     tracing);
    ASSERT_TRUE(app.waitForStarted()) << app.errorString().toStdString();
    const auto worktree = [](const QString& folder) {
        return QStringLiteral("\"worktree\":\"%1\"").arg(folder).toUtf8();
    };
    const auto traced = [&] {
        QFile file(trace);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // A repository is on screen: the start has settled which one. A start
    // that also opened the last one would show that one, only after its
    // session had read it.
    QByteArray seen;
    ASSERT_TRUE(waitForLine(app, ApplicationOptions::repositoryShownLine, seen)) << seen.toStdString();
    const QByteArray events = traced();
    quitWithSignal(app);
    EXPECT_TRUE(events.contains(worktree(repositories[1])));
    EXPECT_FALSE(events.contains(worktree(repositories[0])));
}

TEST(ApplicationProcessTest, ALaterStartOfAnyKindHandsOverToTheRunningInstanceAndEndsAtOnce) {
    QTemporaryDir dir;
    const auto fixture = FixtureRepository::create(FixtureKind::standard, dir.path().toStdString() + "/fixture");
    const QString repository = QFileInfo(QString::fromStdString(fixture.repository().string())).canonicalFilePath();
    const QString home = dir.filePath(QStringLiteral("home"));

    QProcess first;
    startApplication(first, {QStringLiteral("--report-first-paint")}, home);
    ASSERT_TRUE(first.waitForStarted()) << first.errorString().toStdString();
    QByteArray seen;
    ASSERT_TRUE(waitForLine(first, ApplicationOptions::firstPaintLine, seen)) << seen.toStdString();

    const QStringList starts[] = {
        {},
        {QStringLiteral("--open"), repository},
        // A callback of another letter case, and one that answers no sign-in.
        {QStringLiteral("NEMORA://callback?state=s#access_token=t")},
        {QStringLiteral("nemora://callback?state=forged#access_token=t")},
    };
    for (const QStringList& arguments : starts) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        QProcess later;
        // Asked to report a first paint: a start that handed over builds no
        // window, so it never reports one.
        startApplication(later, QStringList(arguments) << QStringLiteral("--report-first-paint"), home);
        ASSERT_TRUE(later.waitForFinished(startBoundMs));
        EXPECT_FALSE(later.readAllStandardOutput().contains(ApplicationOptions::firstPaintLine));
        EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(later.exitCode(), 0) << later.readAllStandardError().toStdString();
        EXPECT_EQ(first.state(), QProcess::Running);
    }
    // The running instance opened the folder the later start named.
    EXPECT_TRUE(waitUntilRemembered(home, {repository})) << rememberedWorkspaces(home).join(u' ').toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);
    quitWithSignal(first);
}

// The program quits at once while its gits wait on a remote that accepts and
// never answers, ends them, and a start right after shows its own window.
TEST(ApplicationProcessTest, QuittingWhileGitWaitsOnASilentRemoteEndsAtOnceAndTheNextStartShowsAWindow) {
    QTemporaryDir dir;
    const auto fixture = FixtureRepository::create(FixtureKind::standard, dir.path().toStdString() + "/fixture");
    const QString repository = QFileInfo(QString::fromStdString(fixture.repository().string())).canonicalFilePath();
    const QString home = dir.filePath(QStringLiteral("home"));
    kelvane::testing::SilentRemote remote;
    for (const QStringList& setting : {QStringList{QStringLiteral("remote.origin.url"), QString::fromStdString(remote.url())},
                                       QStringList{QStringLiteral("remote.origin.fetch"),
                                                   QStringLiteral("+refs/heads/*:refs/remotes/origin/*")}}) {
        ASSERT_EQ(QProcess::execute(QStringLiteral("git"), QStringList{QStringLiteral("-C"), repository,
                                                                        QStringLiteral("config")} + setting),
                  0);
    }
    // git working in the repository: the program's own, and what they started.
    const auto gitsLeft = [wanted = std::filesystem::path(repository.toStdString())] {
        int count = 0;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
            if (std::filesystem::read_symlink(entry.path() / "cwd", error) == wanted && !error) ++count;
        }
        return count;
    };

    QProcess app;
    startApplication(app, {QStringLiteral("--report-first-paint"), QStringLiteral("--open"), repository}, home);
    ASSERT_TRUE(app.waitForStarted()) << app.errorString().toStdString();
    QByteArray seen;
    ASSERT_TRUE(waitForLine(app, ApplicationOptions::firstPaintLine, seen)) << seen.toStdString();
    // The automatic fetch and the tag lookup are waiting on the remote.
    ASSERT_TRUE(kelvane::testing::SilentRemote::waitUntil([&] { return remote.open() >= 2; },
                                                          std::chrono::milliseconds(startBoundMs)))
        << remote.open();

    QElapsedTimer quitting;
    quitting.start();
    ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
    ASSERT_TRUE(app.waitForFinished(quitBoundMs));
    EXPECT_LT(quitting.elapsed(), 5000);
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0) << app.readAllStandardError().toStdString();
    EXPECT_TRUE(kelvane::testing::SilentRemote::waitUntil([&] { return gitsLeft() == 0 && remote.open() == 0; },
                                                          std::chrono::milliseconds(2000)))
        << gitsLeft() << " processes left in the repository, " << remote.open() << " connections";

    QProcess next;
    startApplication(next, {QStringLiteral("--report-first-paint")}, home);
    ASSERT_TRUE(next.waitForStarted()) << next.errorString().toStdString();
    QByteArray nextSeen;
    EXPECT_TRUE(waitForLine(next, ApplicationOptions::firstPaintLine, nextSeen)) << nextSeen.toStdString();
    quitWithSignal(next);
}

TEST(ApplicationProcessTest, TwoInstancesStartedTogetherKeepBothWorkspaces) {
    QTemporaryDir dir;
    const auto one = FixtureRepository::create(FixtureKind::standard, dir.path().toStdString() + "/one");
    const auto two = FixtureRepository::create(FixtureKind::standard, dir.path().toStdString() + "/two");
    const QStringList repositories = {QFileInfo(QString::fromStdString(one.repository().string())).canonicalFilePath(),
                                      QFileInfo(QString::fromStdString(two.repository().string())).canonicalFilePath()};
    const QString home = dir.filePath(QStringLiteral("home"));

    QProcess apps[2];
    for (int i = 0; i < 2; ++i) startApplication(apps[i], {QStringLiteral("--open"), repositories[i]}, home);
    // One takes the other's folder and the other ends.
    QDeadlineTimer deadline(startBoundMs);
    auto bothRun = [&apps] { return apps[0].state() != QProcess::NotRunning && apps[1].state() != QProcess::NotRunning; };
    while (bothRun() && !deadline.hasExpired()) {
        apps[0].waitForFinished(50);
        apps[1].waitForFinished(50);
    }
    const int ended = apps[0].state() == QProcess::NotRunning ? 0 : 1;
    QProcess& running = apps[1 - ended];
    ASSERT_EQ(apps[ended].state(), QProcess::NotRunning);
    EXPECT_EQ(apps[ended].exitCode(), 0) << apps[ended].readAllStandardError().toStdString();
    EXPECT_EQ(running.state(), QProcess::Running);

    ASSERT_TRUE(waitUntilRemembered(home, repositories)) << rememberedWorkspaces(home).join(u' ').toStdString();
    quitWithSignal(running);
    const QStringList remembered = rememberedWorkspaces(home);
    for (const QString& repository : repositories) {
        EXPECT_TRUE(remembered.contains(repository)) << repository.toStdString();
    }
}

}  // namespace application_process_tests
