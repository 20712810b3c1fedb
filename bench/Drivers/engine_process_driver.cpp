// One engine call in a process of its own, as a program of the user's would
// make it: open the repository, make the call, exit. The whole-process rows
// of engine_vs_git_bench time this program beside git's own command.
//
//   engine_process_driver <row> <repository> [arguments of the row]
//
//   engine_process_driver output_only <repository> index_listing|refs
//     runs the row's git command through the engine's runner and drops what
//     it writes: what any program pays that starts git and reads its output.
//
// Exits 0 when the call gave what the row expects, 1 otherwise. It exits as
// soon as the call has returned, with the result still held, and leaves its
// memory to the system as git itself does: a program keeps what it asked for
// while it shows it, and the in-process rows of engine_vs_git_bench likewise
// stop their clock before the result is dropped.
#include <kelvane/Diffing/DiffHunk.h>
#include <kelvane/GitCommand/CommandRunner.h>
#include <kelvane/GitIndexReader/GitIndexReader.h>
#include <kelvane/GitRepository/GitRepository.h>
#include <kelvane/ObjectCache/ObjectCache.h>
#include <kelvane/RefReader/RefReader.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace kelvane;
namespace fs = std::filesystem;

// Ends the process at once: no destructor runs, so the result and what the
// call built stay as they are until the system takes the memory back.
[[noreturn]] bool done(bool succeeded) {
    std::fflush(nullptr);
    std::_Exit(succeeded ? 0 : 1);
}

bool run(const std::string& row, const fs::path& repository, const std::vector<std::string>& arguments) {
    const auto argument = [&](std::size_t i) { return i < arguments.size() ? arguments[i] : std::string(); };
    auto cache = std::make_shared<ObjectCache>();
    if (row == "output_only") {
        // The floor of a row: start git as the engine does and drop its bytes.
        const GitCommand command = argument(0) == "refs" ? GitCommand{GitCommand::ShowRef{}}
                                                         : GitCommand{GitCommand::LsFilesStaged{}};
        std::size_t bytes = 0;
        CommandRunner runner(repository);
        const auto result = runner.runStreamingOutput(command, base::CancellationToken::none(),
                                                      [&](std::string_view chunk) { bytes += chunk.size(); });
        return done(result.succeeded() && bytes > 0);
    }
    if (row == "index_listing") {
        GitIndexReader reader(std::make_shared<CommandRunner>(repository));
        return done(reader.readIndex(repository / ".git" / "index").entryCount() == std::stoll(argument(0)));
    }
    if (row == "refs") {
        RefReader reader(std::make_shared<CommandRunner>(repository), cache);
        return done(reader.getRefs().size() > std::stoull(argument(0)));
    }
    GitRepository git(repository, cache);
    if (row == "branches") return done(!git.getBranches().local.empty());
    if (row == "status") return done(!git.getWorkingTreeStatus().files().empty());
    if (row == "history") return done(git.getAllCommits(std::stoll(argument(0)), {}).size() == std::stoull(argument(0)));
    if (row == "diff_commit") return done(!git.getFileDiff(argument(0), argument(1), std::nullopt).empty());
    if (row == "diff_unstaged") {
        return done(!git.getUnstagedDiff(WorkingTreeFile(argument(0), std::nullopt, GitChangeType::modified())).empty());
    }
    if (row == "stage_unstage_file") {
        git.stageFile(argument(0));
        git.unstageFile(argument(0));
        return done(true);
    }
    if (row == "stage_unstage_hunk") {
        // What a click does with the hunk on screen, and the click back.
        const WorkingTreeFile unstaged(argument(0), std::nullopt, GitChangeType::modified());
        const auto hunks = git.getUnstagedDiff(unstaged);
        if (hunks.empty()) return false;
        git.stageHunk(hunks.front(), unstaged);
        const WorkingTreeFile staged(argument(0), GitChangeType::modified(), GitChangeType::modified());
        const auto stagedHunks = git.getStagedDiff(staged);
        if (stagedHunks.empty()) return false;
        git.unstageHunk(stagedHunks.front(), staged);
        return done(true);
    }
    std::fprintf(stderr, "unknown row %s\n", row.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <row> <repository> [arguments]\n", argv[0]);
        return 2;
    }
    try {
        return run(argv[1], argv[2], std::vector<std::string>(argv + 3, argv + argc)) ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
