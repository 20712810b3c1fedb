// The commit composer over real git: what lands in the repository, what a
// failed commit keeps, that commit-and-push pushes only a made commit, that
// requests during a slow commit make no second one, and what a generation
// request is built from.
#include "Features/WorkingTree/CommitSectionViewModel.h"

#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Managers/RemoteOperationsManager.h"
#include "Core/Services/Authentication/SignInPrompt.h"
#include "Support/FakeCommitMessageGenerator.h"
#include "Support/GitFixture.h"
#include "Support/OpenRepositorySession.h"
#include "Support/TaskWait.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace commit_section_view_model_git_tests {

using namespace nemora;
using kelvane::testing::GitFixture;
using nemora::testing::drainEvents;
using nemora::testing::FakeCommitMessageGenerator;
using nemora::testing::processEventsUntil;
using nemora::testing::waitForTask;

namespace {

constexpr auto gitHubURL = "https://github.com/owner/repo";

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

struct Open : nemora::testing::OpenRepositorySession {
    explicit Open(const std::filesystem::path& folder) : OpenRepositorySession(folder) {
        session.setSignInPrompt(&prompt);
        start();
        model = std::make_unique<CommitSectionViewModel>(session, generator, [] { return 2; });
        QObject::connect(model.get(), &CommitComposing::commitFailed, [this] { ++commitFailures; });
    }
    ~Open() {
        model.reset();
        session.shutdown();
        drainEvents();
    }

    SignInPrompt prompt{auth};
    std::shared_ptr<FakeCommitMessageGenerator> generator = std::make_shared<FakeCommitMessageGenerator>();
    std::unique_ptr<CommitSectionViewModel> model;
    int commitFailures = 0;
};

// A repository whose origin is a local bare repository behind a GitHub address.
struct WithOrigin {
    WithOrigin() {
        git.commitFile("a.txt", "one\n", "first");
        bare = git.pushToBareOrigin(gitHubURL);
    }
    std::string inOrigin() const { return trimmed(git.gitIn(bare, {"rev-parse", "main"}).out); }

    GitFixture git;
    std::filesystem::path bare;
};

TEST(CommitSectionViewModelGitTest, APastedTitleAndABodyCommitAsOneTitleLineAndTheBody) {
    GitFixture git;
    git.commitFile("a.txt", "one\n", "base");
    git.write("a.txt", "two\n");
    git.gitOK({"add", "a.txt"});
    Open open(git.repo());

    open.model->setCommitMessage("Fix\n\nparser");
    open.model->setCommitBody("Details");
    waitForTask(open.model->commit(AnalyticsSource::button));

    EXPECT_EQ(git.gitOK({"log", "-1", "--format=%B"}), "Fix parser\n\nDetails\n\n");
    EXPECT_EQ(open.model->commitMessage(), "");
    EXPECT_EQ(open.model->commitBody(), "");
    EXPECT_EQ(open.commitFailures, 0);
}

TEST(CommitSectionViewModelGitTest, AFailedCommitKeepsTitleAndBody) {
    GitFixture git;
    const auto head = git.commitFile("a.txt", "one\n", "base");
    // Nothing staged: git refuses.
    Open open(git.repo());

    open.model->setCommitMessage("Fix parser");
    open.model->setCommitBody("Details");
    waitForTask(open.model->commit(AnalyticsSource::button));

    EXPECT_EQ(open.commitFailures, 1);
    EXPECT_EQ(open.model->commitMessage(), "Fix parser");
    EXPECT_EQ(open.model->commitBody(), "Details");
    EXPECT_EQ(git.head(), head);
}

TEST(CommitSectionViewModelGitTest, CommitAndPushPushesTheNewCommitWithTheComposerAlreadyEmpty) {
    WithOrigin repo;
    repo.git.write("a.txt", "two\n");
    repo.git.gitOK({"add", "a.txt"});
    Open open(repo.git.repo());
    auto& remote = open.session.context().remoteOperationsManager();
    std::vector<QString> titlesWhenPushStarted;
    QObject::connect(&remote, &RemoteOperationsManager::isPushingChanged, [&] {
        if (remote.isPushing()) titlesWhenPushStarted.push_back(open.model->commitMessage());
    });

    open.model->setCommitMessage("Second");
    waitForTask(open.model->commitAndPush(AnalyticsSource::button));

    EXPECT_EQ(titlesWhenPushStarted, std::vector<QString>{""});
    EXPECT_EQ(trimmed(repo.git.gitOK({"log", "-1", "--format=%s"})), "Second");
    EXPECT_EQ(repo.inOrigin(), repo.git.head());
}

TEST(CommitSectionViewModelGitTest, CommitAndPushWithAFailedCommitPushesNothing) {
    WithOrigin repo;
    // A local commit origin lacks, and nothing staged for the new one.
    repo.git.commitFile("b.txt", "b\n", "local only");
    const auto originBefore = repo.inOrigin();
    Open open(repo.git.repo());
    auto& remote = open.session.context().remoteOperationsManager();
    int pushes = 0;
    QObject::connect(&remote, &RemoteOperationsManager::isPushingChanged, [&] { pushes += remote.isPushing(); });

    open.model->setCommitMessage("Nothing to commit");
    waitForTask(open.model->commitAndPush(AnalyticsSource::button));

    EXPECT_EQ(open.commitFailures, 1);
    EXPECT_EQ(pushes, 0);
    EXPECT_EQ(repo.inOrigin(), originBefore);
    EXPECT_EQ(open.model->commitMessage(), "Nothing to commit");
}

// A pre-commit hook that waits keeps the first commit in flight while the
// same request comes again from the button and the commit-and-push key.
TEST(CommitSectionViewModelGitTest, RequestsDuringASlowHookMakeOneCommitAndNoAlert) {
    GitFixture git;
    const auto base = git.commitFile("a.txt", "one\n", "base");
    git.write("a.txt", "two\n");
    git.gitOK({"add", "a.txt"});
    const auto entered = git.root() / "hook-entered";
    const auto release = git.root() / "hook-release";
    const auto hook = git.repo() / ".git" / "hooks" / "pre-commit";
    std::filesystem::create_directories(hook.parent_path());
    {
        std::ofstream script(hook);
        // Gives up after ten seconds, so a broken test cannot hang.
        script << "#!/bin/sh\n: > '" << entered.string() << "'\n"
               << "i=0\nwhile [ ! -e '" << release.string() << "' ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done\n";
    }
    std::filesystem::permissions(hook, std::filesystem::perms::owner_all);
    Open open(git.repo());

    open.model->setCommitMessage("Fix parser");
    auto first = open.model->commit(AnalyticsSource::button);
    ASSERT_TRUE(processEventsUntil([&] { return std::filesystem::exists(entered); }));
    auto second = open.model->commit(AnalyticsSource::button);
    auto third = open.model->commitAndPush(AnalyticsSource::keyboardShortcut);
    std::ofstream(release).put('\n');
    waitForTask(std::move(first));
    waitForTask(std::move(second));
    waitForTask(std::move(third));

    EXPECT_EQ(trimmed(git.gitOK({"rev-list", "--count", base + "..HEAD"})), "1");
    EXPECT_EQ(trimmed(git.gitOK({"log", "-1", "--format=%s"})), "Fix parser");
    EXPECT_EQ(open.alerts.shownCount(), 0);
    EXPECT_EQ(open.commitFailures, 0);
    EXPECT_EQ(open.model->commitMessage(), "");
}

TEST(CommitSectionViewModelGitTest, ARequestCarriesTheStagedDiffTheBranchAndFiveRecentTitles) {
    GitFixture git;
    for (int index = 1; index <= 7; ++index) {
        git.commitFile("a.txt", std::to_string(index) + "\n", "Commit " + std::to_string(index));
    }
    git.write("a.txt", "staged\n");
    git.gitOK({"add", "a.txt"});
    git.write("a.txt", "unstaged\n");
    Open open(git.repo());

    waitForTask(open.model->generateCommitMessage(AnalyticsSource::button));

    ASSERT_EQ(open.generator->requests.size(), 1u);
    const auto& request = open.generator->requests.front();
    EXPECT_TRUE(request.diff.contains("+staged")) << request.diff.toStdString();
    EXPECT_FALSE(request.diff.contains("unstaged"));
    EXPECT_EQ(request.branch, QString("main"));
    EXPECT_EQ(request.recentMessages,
              (QStringList{"Commit 7", "Commit 6", "Commit 5", "Commit 4", "Commit 3"}));
    EXPECT_EQ(request.verbosity, 2);
}

}  // namespace

}  // namespace commit_section_view_model_git_tests
