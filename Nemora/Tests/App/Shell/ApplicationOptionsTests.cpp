/*
 * Checks how command-line arguments turn into options, a refusal or text to print. The tests call
 * static functions on plain argument lists whose first entry is the program name: parse gives
 * options or fills an error string, immediateOutput gives the text to print or nothing, and usage
 * gives the help text the others are compared with. The folder cases run against real repositories
 * built with git in a scratch folder, since the answer depends on what git finds there.
 */
#include "App/Shell/ApplicationOptions.h"
#include "Core/Services/SoftwareUpdate/CurrentAppVersion.h"
#include "Support/GitFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace application_options_tests {

using namespace nemora;

TEST(ApplicationOptionsTest, OpenTakesTheWorkTreeGitFindsAndSaysWhyThereIsNone) {
    kelvane::testing::GitFixture git;
    // Gives the repository a src folder to open from and a first commit for the linked work tree
    // and the clones to start from.
    git.commitFile("src/a.txt", "a\n", "first");
    const QString root = QString::fromStdString(git.root().string());
    const QString repository = QString::fromStdString(git.repo().string());
    // A linked work tree holds a .git file, not a .git folder, and must open as itself instead of
    // as the main repository.
    git.gitOK({"worktree", "add", "-q", "-b", "side", (git.root() / "linked").string()});
    git.gitIn(git.root(), {"clone", "-q", "--bare", git.repo().string(), "bare.git"});
    git.gitIn(git.root(), {"clone", "-q", git.repo().string(), "moved"});
    QDir().mkpath(root + QStringLiteral("/elsewhere"));
    // From here on git takes elsewhere as this clone's work tree, though the clone itself lies in
    // moved. The last case expects moved to be opened all the same.
    git.gitIn(git.root() / "moved", {"config", "core.worktree", (git.root() / "elsewhere").string()});
    QDir().mkpath(root + QStringLiteral("/plain"));

    struct Case {
        QString folder;
        QString opened;  // empty: refused
        QString saying;  // in the refusal
    };
    // Also marks the cases where git finds nothing: the checks below compare saying with it to
    // decide what else the refusal must hold.
    const QString none = QStringLiteral("No Git repository in ");
    const Case cases[] = {
        {repository, repository, {}},
        {repository + QStringLiteral("/"), repository, {}},
        {repository + QStringLiteral("/src"), repository, {}},
        {root + QStringLiteral("/linked"), root + QStringLiteral("/linked"), {}},
        {root + QStringLiteral("/plain"), {}, none},
        {root + QStringLiteral("/missing"), {}, none},
        {root + QStringLiteral("/bare.git"), {}, QStringLiteral("is a bare Git repository")},
        {repository + QStringLiteral("/.git"), {}, QStringLiteral("own folder")},
        // Its work tree is elsewhere: the folder git finds the repository from.
        {root + QStringLiteral("/moved"), root + QStringLiteral("/moved"), {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.folder.toStdString());
        QString error;
        const auto options =
            ApplicationOptions::parse({QStringLiteral("nemora"), QStringLiteral("--open"), test.folder}, error);
        // An empty opened means a refusal is expected: for plain both sides are false, for src
        // both are true.
        ASSERT_EQ(options.has_value(), !test.opened.isEmpty()) << error.toStdString();
        if (options) {
            // The canonical path has symbolic links resolved and no trailing slash, so the first
            // three cases all compare with the same path.
            EXPECT_EQ(options->repositoryPath, QFileInfo(test.opened).canonicalFilePath());
            continue;
        }
        EXPECT_TRUE(error.contains(test.saying)) << error.toStdString();
        // Where there is no repository the refusal must name the folder just as it was given, so
        // plain and missing each show their own path.
        EXPECT_TRUE(error.contains(test.saying == none ? test.folder : QStringLiteral("Git repository")));
        // git finds a repository in each but the first two refused.
        if (test.saying != none) {
            EXPECT_FALSE(error.contains(QStringLiteral("not a Git repository")));
        }
    }
}

TEST(ApplicationOptionsTest, RefusesWhatItDoesNotKnow) {
    // An unknown option, a stray word and an --open without its folder.
    for (const QStringList& arguments : {QStringList{QStringLiteral("nemora"), QStringLiteral("--frobnicate")},
                                         QStringList{QStringLiteral("nemora"), QStringLiteral("stray")},
                                         QStringList{QStringLiteral("nemora"), QStringLiteral("--open")}}) {
        // Declared anew for each list, so a message left by an earlier refusal cannot satisfy the
        // check that it is not empty.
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
        // No value means there is nothing to print and the start goes on.
        std::optional<QString> expected;
    };
    // The program name is left out here and put in front in the loop. In the case with three
    // options the answer is the version: the request that comes first wins, and the option before
    // it does not hide it.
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
    // The two options differ: --screenshots is refused outright, while --report-first-paint is
    // parsed and merely left out of the help.
    EXPECT_FALSE(ApplicationOptions::parse(
        {QStringLiteral("nemora"), QStringLiteral("--screenshots"), QStringLiteral("/tmp/shots")}, error));
    // The error string may still hold the refusal from the call above, so success is judged by the
    // returned value.
    const auto reporting = ApplicationOptions::parse({QStringLiteral("nemora"), QStringLiteral("--report-first-paint")}, error);
    ASSERT_TRUE(reporting) << error.toStdString();
    EXPECT_TRUE(reporting->reportFirstPaint);
}

}  // namespace application_options_tests
