// The window over a repository whose origin accepts and never answers: the
// user's own clicks on local work go through while the Pull waits.
#include "App/Shell/GitWindowWorld.h"

#include "Core/Git/RepositorySelectionController.h"
#include "Features/Diff/DiffOverlay.h"
#include "Features/Diff/DiffView.h"
#include "Features/Diff/DiffViewButtons.h"
#include "Features/Toolbar/ToolbarView.h"
#include "DesignSystem/Components/PrimaryButton.h"
#include "DesignSystem/Components/ToolbarButton.h"
#include "Support/NamedChild.h"
#include "Support/SilentRemote.h"
#include "Support/WindowClick.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace silent_origin_window_git_tests {

using namespace nemora;
using namespace nemora::testing;
using namespace std::chrono_literals;
using kelvane::testing::SilentRemote;
namespace fs = std::filesystem;

namespace {

// Whether a `git fetch` runs in `folder`: the pull's network step.
bool fetchRunsIn(const fs::path& folder) {
    // The kernel reports a process's working directory as a resolved path, so the folder has to be
    // resolved too. A temporary folder reached through a link would otherwise never compare equal.
    const fs::path wanted = fs::canonical(folder);
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        // Entries of /proc that are not processes, processes that have just ended and those of
        // other users give no readable cwd. The error overload turns each of these into a skipped
        // entry instead of an exception that would end the search.
        if (fs::read_symlink(entry.path() / "cwd", error) != wanted || error) continue;
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        const std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Arguments in cmdline are separated by NUL bytes. The explicit length 6 keeps the NUL in
        // the searched text, so "fetch" must end an argument: "git\0fetch\0origin" matches,
        // "git\0fetch-pack\0" does not.
        if (line.find(std::string("fetch\0", 6)) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

TEST(SilentOriginWindowGitTest, TheWindowsStageGoesThroughWhileItsPullWaits) {
    SilentRemote remote;
    kelvane::testing::GitFixture git;
    git.commitFile("f.txt", "one\n", "first");
    git.gitOK({"remote", "add", "origin", remote.url()});
    // The upstream is configured by hand, since no fetch or push can complete against this remote
    // to set it up.
    git.gitOK({"config", "branch.main.remote", "origin"});
    git.gitOK({"config", "branch.main.merge", "refs/heads/main"});
    // origin/main one commit ahead, as a fetch last week left it: Pull is offered.
    git.gitOK({"checkout", "-q", "-b", "theirs"});
    const std::string theirs = git.commitFile("t.txt", "theirs\n", "theirs");
    git.gitOK({"checkout", "-q", "main"});
    // The branch can only be deleted once main is checked out, and needs -D because its commit is
    // not merged. The hash kept in `theirs` is then the way back to the commit for update-ref.
    git.gitOK({"branch", "-q", "-D", "theirs"});
    git.gitOK({"update-ref", "refs/remotes/origin/main", theirs});
    git.write("g.txt", "new\n");

    GitWindowWorld world(git);
    // fetchRunsIn cannot tell who started a fetch, so a background one would satisfy the wait
    // below just as the click does.
    world.w.settings.setAutoFetchInterval(0);
    world.open();
    auto* toolbar = qobject_cast<ToolbarView*>(world.window->toolbar());
    ASSERT_TRUE(toolbar);
    auto* pull = toolbar->findChild<ToolbarButton*>(QStringLiteral("pullButton"));
    ASSERT_TRUE(pull);
    ASSERT_TRUE(processEventsUntil([&] { return pull->isEnabled(); }));
    ASSERT_TRUE(clickThroughWindow(pull));
    // Both conditions are needed: a fetch process may exist before it has connected, and only an
    // open connection shows that it is now waiting for an answer.
    ASSERT_TRUE(processEventsUntil([&] { return fetchRunsIn(git.repo()) && remote.open() >= 1; }, 30s))
        << "the pull never reached the remote";

    // The file's diff, and its Stage button clicked through the window.
    RepositorySelectionController& selection = world.session().selection();
    selection.setSelectedFile(
        GitFile::unstaged(kelvane::WorkingTreeFile("g.txt", std::nullopt, kelvane::GitChangeType::untracked())));
    auto* overlay = world.window->findChild<DiffOverlay*>(QStringLiteral("diffOverlay"));
    ASSERT_TRUE(overlay);
    const DiffView& diff = namedChild<DiffView>(*overlay, QStringLiteral("diffView"));
    ASSERT_TRUE(processEventsUntil([&] { return overlay->isVisible() && !diff.buttons().buttons().empty(); }));
    drainEvents();
    PrimaryButton* stage = nullptr;
    // Descriptions and widgets are parallel lists: the action is read from one, and the same index
    // picks the button to click from the other.
    for (std::size_t i = 0; i < diff.buttons().buttons().size(); ++i) {
        if (diff.buttons().buttons()[i].action == DiffViewButtons::Action::stageFile) stage = diff.buttons().buttonWidgets()[i];
    }
    ASSERT_TRUE(stage);
    ASSERT_TRUE(clickThroughWindow(stage));
    // The index itself is asked through git, so a window that merely shows the file as staged does
    // not pass.
    EXPECT_TRUE(processEventsUntil([&] { return git.gitOK({"diff", "--cached", "--name-only"}) == "g.txt\n"; }, 8s));
    // This has to follow the wait for the index. A stage that was queued behind the pull would
    // also reach the index in the end, but by then no fetch would be running.
    EXPECT_TRUE(fetchRunsIn(git.repo())) << "the stage went through only once the pull ended";
}

}  // namespace silent_origin_window_git_tests
