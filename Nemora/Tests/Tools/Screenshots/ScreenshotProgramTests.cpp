// The built `nemora-screenshots` program on the offscreen platform: it makes
// its fixture repository, writes every screen over it and exits.
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace screenshot_program_tests {

namespace {

// Generous: the test flavour runs the program under the sanitizers, and it
// builds its fixture repository first.
constexpr int runBoundMs = 120000;

void startProgram(QProcess& program, const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(NEMORA_SCREENSHOTS_BINARY), arguments);
}

}  // namespace

TEST(ScreenshotProgramTest, WritesTheScreensOfTheFixtureRepositoryAndExits) {
    QTemporaryDir dir;
    const QString shots = dir.filePath(QStringLiteral("shots"));

    QProcess program;
    startProgram(program, {QStringLiteral("standard"), shots});
    ASSERT_TRUE(program.waitForFinished(runBoundMs));
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_FALSE(QImage(shots + QStringLiteral("/main-window.png")).isNull());
    // The start screen, and the repository screen of the fixture.
    EXPECT_EQ(QImage(shots + QStringLiteral("/welcome.png")).size(), QSize(1280, 800));
    EXPECT_EQ(QImage(shots + QStringLiteral("/repository.png")).size(), QSize(1280, 800));
    EXPECT_EQ(QImage(shots + QStringLiteral("/about.png")).size(), QSize(520, 180));
}

TEST(ScreenshotProgramTest, RefusesACommandLineItDoesNotTake) {
    QTemporaryDir dir;
    const QString shots = dir.filePath(QStringLiteral("shots"));
    for (const QStringList& arguments :
         {QStringList{}, QStringList{QStringLiteral("standard")}, QStringList{QStringLiteral("plain"), shots},
          QStringList{QStringLiteral("--dark"), QStringLiteral("standard")},
          QStringList{QStringLiteral("--bright"), QStringLiteral("standard"), shots},
          QStringList{QStringLiteral("standard"), shots, QStringLiteral("--dark")}}) {
        QProcess program;
        startProgram(program, arguments);
        ASSERT_TRUE(program.waitForFinished(runBoundMs)) << arguments.join(u' ').toStdString();
        EXPECT_EQ(program.exitCode(), 2) << arguments.join(u' ').toStdString();
        EXPECT_TRUE(program.readAllStandardError().startsWith("usage: nemora-screenshots"));
    }
    EXPECT_FALSE(QDir(shots).exists());
}

}  // namespace screenshot_program_tests
