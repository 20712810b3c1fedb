#include "App/Shell/ApplicationOptions.h"
#include "Core/Services/SoftwareUpdate/CurrentAppVersion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace application_options_tests {

using namespace nemora;

TEST(ApplicationOptionsTest, OpenTakesTheTopFolderOfARepositoryOnly) {
    QTemporaryDir dir;
    const QString repository = dir.filePath(QStringLiteral("repo"));
    const QString linkedWorkTree = dir.filePath(QStringLiteral("linked"));
    const QString plain = dir.filePath(QStringLiteral("plain"));
    QDir().mkpath(repository + QStringLiteral("/.git"));
    QDir().mkpath(repository + QStringLiteral("/src"));
    QDir().mkpath(linkedWorkTree);
    QDir().mkpath(plain);
    {
        QFile gitFile(linkedWorkTree + QStringLiteral("/.git"));
        ASSERT_TRUE(gitFile.open(QIODevice::WriteOnly));
        gitFile.write("gitdir: /somewhere/.git/worktrees/linked\n");
    }

    struct Case {
        QString folder;
        bool accepted;
    };
    const Case cases[] = {
        {repository, true},
        {repository + QStringLiteral("/"), true},
        {linkedWorkTree, true},
        {plain, false},
        {repository + QStringLiteral("/src"), false},
        {dir.filePath(QStringLiteral("missing")), false},
    };
    for (const Case& test : cases) {
        QString error;
        const auto options =
            ApplicationOptions::parse({QStringLiteral("nemora"), QStringLiteral("--open"), test.folder}, error);
        EXPECT_EQ(options.has_value(), test.accepted) << test.folder.toStdString();
        if (options) {
            EXPECT_EQ(options->repositoryPath, QFileInfo(test.folder).canonicalFilePath());
        } else {
            EXPECT_TRUE(error.contains(test.folder)) << error.toStdString();
        }
    }
}

TEST(ApplicationOptionsTest, RefusesWhatItDoesNotKnow) {
    for (const QStringList& arguments : {QStringList{QStringLiteral("nemora"), QStringLiteral("--frobnicate")},
                                         QStringList{QStringLiteral("nemora"), QStringLiteral("stray")},
                                         QStringList{QStringLiteral("nemora"), QStringLiteral("--open")}}) {
        QString error;
        EXPECT_FALSE(ApplicationOptions::parse(arguments, error)) << arguments.join(' ').toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(ApplicationOptionsTest, HelpAndVersionAnswerBeforeTheApplicationStarts) {
    const QString usage = ApplicationOptions::usage();
    const QString version = QStringLiteral("nemora ") + CurrentAppVersion::buildVersion() + u'\n';
    struct Case {
        QStringList arguments;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {{QStringLiteral("--help")}, usage},
        {{QStringLiteral("-h")}, usage},
        {{QStringLiteral("--version")}, version},
        {{QStringLiteral("-v")}, version},
        {{QStringLiteral("--report-first-paint"), QStringLiteral("--version"), QStringLiteral("--help")}, version},
        // A folder named like an option is the value of --open, not a request.
        {{QStringLiteral("--open"), QStringLiteral("--help")}, std::nullopt},
        {{QStringLiteral("--"), QStringLiteral("--help")}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ApplicationOptions::immediateOutput(QStringList{QStringLiteral("nemora")} + c.arguments), c.expected)
            << c.arguments.join(u' ').toStdString();
    }
    for (const char* option : {"--open <folder>", "--help", "--version"}) {
        EXPECT_TRUE(usage.contains(QLatin1String(option))) << option;
    }
    // Known to the full parse too, which runs when neither is given.
    QString error;
    EXPECT_TRUE(ApplicationOptions::parse({QStringLiteral("nemora"), QStringLiteral("--version")}, error)) << error.toStdString();
}

// The screenshot run is a program of its own, and the start-up measurement
// is taken without being offered to the user.
TEST(ApplicationOptionsTest, TheHelpNamesNoDeveloperTool) {
    const QString usage = ApplicationOptions::usage();
    for (const char* option : {"--screenshots", "--report-first-paint"}) {
        EXPECT_FALSE(usage.contains(QLatin1String(option))) << option;
    }
    QString error;
    EXPECT_FALSE(ApplicationOptions::parse(
        {QStringLiteral("nemora"), QStringLiteral("--screenshots"), QStringLiteral("/tmp/shots")}, error));
    const auto reporting = ApplicationOptions::parse({QStringLiteral("nemora"), QStringLiteral("--report-first-paint")}, error);
    ASSERT_TRUE(reporting) << error.toStdString();
    EXPECT_TRUE(reporting->reportFirstPaint);
}

}  // namespace application_options_tests
