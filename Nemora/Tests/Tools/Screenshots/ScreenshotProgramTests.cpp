// The built `nemora-screenshots` program on the offscreen platform: it makes
// its fixture repository, writes every screen over it and exits.
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace screenshot_program_tests {

namespace {

// Generous: the test flavour runs the programs under the sanitizers, side
// by side, and each builds its fixture repository first.
constexpr int runBoundMs = 300000;

void startProgram(QProcess& program, const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(NEMORA_SCREENSHOTS_BINARY), arguments);
}

}  // namespace

TEST(ScreenshotProgramTest, WritesTheScreensOfEveryFixtureKindLightAndDarkAndExits) {
    QTemporaryDir dir;
    const QString shots = dir.filePath(QStringLiteral("shots"));
    // Every kind the usage line lists, and the dark set; run side by side.
    const std::vector<QStringList> runs{
        {QStringLiteral("standard"), shots},
        {QStringLiteral("merge-conflict"), shots + QStringLiteral("/merge-conflict")},
        {QStringLiteral("large-history"), shots + QStringLiteral("/large-history")},
        {QStringLiteral("hostile"), shots + QStringLiteral("/hostile")},
        {QStringLiteral("--dark"), QStringLiteral("standard"), shots + QStringLiteral("/dark")},
    };
    std::vector<std::unique_ptr<QProcess>> programs;
    for (const QStringList& arguments : runs) {
        programs.push_back(std::make_unique<QProcess>());
        startProgram(*programs.back(), arguments);
    }
    for (std::size_t index = 0; index < runs.size(); ++index) {
        const std::string run = runs[index].join(u' ').toStdString();
        ASSERT_TRUE(programs[index]->waitForFinished(runBoundMs)) << run;
        EXPECT_EQ(programs[index]->exitCode(), 0) << run << "\n" << programs[index]->readAllStandardError().toStdString();
        EXPECT_FALSE(QImage(runs[index].last() + QStringLiteral("/main-window.png")).isNull()) << run;
    }
    // The start screen, and the repository screen of the fixture.
    EXPECT_EQ(QImage(shots + QStringLiteral("/welcome.png")).size(), QSize(1280, 800));
    EXPECT_EQ(QImage(shots + QStringLiteral("/repository.png")).size(), QSize(1280, 800));
    EXPECT_EQ(QImage(shots + QStringLiteral("/about.png")).size(), QSize(520, 180));
    // The dark set is dark.
    const QImage dark(shots + QStringLiteral("/dark/settings-appearance.png"));
    ASSERT_FALSE(dark.isNull());
    EXPECT_LT(dark.pixelColor(dark.width() - 4, dark.height() - 4).lightness(), 96);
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
