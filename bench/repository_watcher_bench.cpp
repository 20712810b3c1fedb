// Following a 100,000-file working tree: setting up the folder watches beside
// one `git status` of the same tree (the work every reload does), and the
// time from an edit made outside to the lists showing it, on the
// application's own latencies (0.5 s of folder batching, 150 ms of quiet).
// Warm rows repeat in this process; cold rows are the first run in a new
// process, git and the watcher taking turns to go first.
#include "Core/Git/RepositoryWatcher.h"
#include "Core/Git/WorkingTreeWatcher.h"
#include "Core/Managers/WorkingTreeManager.h"
#include <kelvane/GitCommand/GitCommand.h>
#include <kelvane/GitRepository/GitRepository.h>
#include <kelvane/ObjectCache/ObjectCache.h>
#include "Support/GitProcess.h"
#include "Support/InotifyWatches.h"
#include "Support/RecordingCrashReporter.h"
#include "Support/TaskWait.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using kelvane::bench::runGitDirectly;

namespace {

// Times how long folder watches take to set up on a large tree, and how long an outside edit takes
// to reach the unstaged list. main fixes git's environment, then either acts as a cold child,
// which prints two timings and exits, or builds the tree and runs the benchmarks. Cold rows start
// this same executable again through runCold and read the timings from a pipe; warm rows call the
// same helpers in this process. All of them share one tree on disk that outlives the run, so an
// edit to it has to be undone.
constexpr int fileCount = 100000;
constexpr const char* treeVersion = "watch-tree-v1";
const std::string original = "x\n";

std::string pathOf(int i) {
    // Files cycle through 50 outer folders, and every 50 files move on to the next of 20 inner
    // ones. For i = 1357, 1357 % 50 is 7 and 1357 / 50 = 27, 27 % 20 is 7, giving
    // d7/e7/file-1357.txt.
    return "d" + std::to_string(i % 50) + "/e" + std::to_string((i / 50) % 20) + "/file-" + std::to_string(i) +
           ".txt";
}

const std::string editedFile = pathOf(1357);

using Arguments = std::vector<std::string>;

void check(const kelvane::bench::GitProcessResult& result, const char* what) {
    if (result.exitCode != 0) throw std::runtime_error(std::string("building the watched tree: ") + what);
}

// 100,000 committed files in 1,050 folders, all clean; built once and kept
// under $NEMORA_BENCH_DATA (default /var/tmp/nemora-bench).
fs::path buildTree() {
    const char* base = std::getenv("NEMORA_BENCH_DATA");
    const fs::path root = base && *base ? fs::path(base) : fs::path("/var/tmp/nemora-bench");
    const fs::path tree = root / treeVersion;
    // The marker is written as the last step of a build, so its presence means the tree is
    // complete and can be reused.
    if (fs::exists(tree / ".git" / "nemora-bench-complete")) {
        std::ofstream(tree / editedFile, std::ios::trunc) << original;  // an interrupted run's edit
        return tree;
    }
    // Building under a name with the process id keeps a half-built tree away from the final path,
    // and apart from another process's build.
    const fs::path building = root / (std::string(treeVersion) + ".building-" + std::to_string(getpid()));
    fs::remove_all(building);
    fs::create_directories(building);
    check(runGitDirectly(Arguments{"init", "-q", "-b", "main"}, building), "init");
    // One blob for every path: the tree is about folders and names.
    const fs::path blobInput = building / ".git" / "blob-input";
    std::ofstream(blobInput) << original;
    auto blob = runGitDirectly(Arguments{"hash-object", "-w", "--stdin"}, building, blobInput);
    check(blob, "hash-object");
    // Drops the newline after the 40-digit id, which would otherwise split the index lines below.
    // The tree and commit ids are cut for the same reason.
    blob.output.resize(40);
    const fs::path indexInput = building / ".git" / "index-input";
    {
        std::ofstream info(indexInput);
        for (int i = 0; i < fileCount; ++i) info << "100644 " << blob.output << '\t' << pathOf(i) << '\n';
    }
    // The index is filled from text before any file exists, so the commit can be made without git
    // hashing 100,000 files.
    check(runGitDirectly(Arguments{"update-index", "--add", "--index-info"}, building, indexInput), "update-index");
    auto rootTree = runGitDirectly(Arguments{"write-tree"}, building);
    check(rootTree, "write-tree");
    rootTree.output.resize(40);
    auto commit = runGitDirectly(Arguments{"commit-tree", rootTree.output, "-m", "tree"}, building);
    check(commit, "commit-tree");
    commit.output.resize(40);
    check(runGitDirectly(Arguments{"update-ref", "refs/heads/main", commit.output}, building), "update-ref");
    for (int i = 0; i < fileCount; ++i) {
        const fs::path file = building / pathOf(i);
        // The first 1,000 indexes already cover all 50 * 20 folder pairs, so later files find
        // their folder in place.
        if (i < 1000) fs::create_directories(file.parent_path());
        std::ofstream(file) << original;
    }
    fs::remove(blobInput);
    fs::remove(indexInput);
    // Entries added through --index-info carry no file times or sizes. Refreshing records them
    // now, so that a later git status need not read every file to find it clean.
    check(runGitDirectly(Arguments{"update-index", "-q", "--refresh"}, building), "refresh");
    std::ofstream(building / ".git" / "nemora-bench-complete") << "ok\n";
    // Clears an unfinished tree at the final path, since a rename cannot replace a folder that has
    // content. Both paths are under root, so the rename moves the finished tree in one step.
    fs::remove_all(tree);
    fs::rename(building, tree);
    return tree;
}

const fs::path& tree() {
    static const fs::path path = buildTree();
    return path;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The watches of the whole tree, in place; returns the seconds it took.
double watchSetup(std::size_t* watches = nullptr) {
    const auto start = std::chrono::steady_clock::now();
    nemora::RepositoryWatcher watcher(QString::fromStdString(tree().string()), nemora::Clock::steady());
    nemora::testing::waitForTask(watcher.start(), std::chrono::minutes(2));
    const double seconds = secondsSince(start);
    // Counted after the clock is read but while the watcher is still alive. The watcher is
    // destroyed on return, so its teardown is not timed and the next call starts with a new one.
    const std::size_t placed = nemora::testing::inotifyWatchCount();
    if (placed == 0) throw std::runtime_error("the watcher did not start");
    if (watches) *watches = placed;
    return seconds;
}

// What each reload of the lists runs.
double gitStatus() {
    const auto result = runGitDirectly(kelvane::GitCommand(kelvane::GitCommand::Status{true}), tree());
    if (result.exitCode != 0) throw std::runtime_error("git status failed");
    return result.seconds;
}

// An open repository's lists and their watcher, on the application's clock.
struct Following {
    Following()
        : engine(std::make_shared<kelvane::GitRepository>(tree(), std::make_shared<kelvane::ObjectCache>())),
          manager(engine, tree(), nullptr, nullptr),
          watcher(manager, crashes, nemora::Clock::steady(), nemora::Clock::Duration{150}) {
        // The lists are loaded before watching starts, so listsShowEdit has a real starting state
        // to compare with.
        nemora::testing::waitForTask(manager.loadWorkingTree(), std::chrono::minutes(2));
        nemora::testing::waitForTask(watcher.start(QString::fromStdString(tree().string())), std::chrono::minutes(2));
    }

    bool listsShowEdit() const {
        const auto& files = manager.unstaged();
        return std::any_of(files.begin(), files.end(), [](const auto& file) { return file.path() == editedFile; });
    }

    // Edits the file (or puts it back) and waits for the lists to agree.
    double editAndWait() {
        // Each call flips the file's state: if the lists do not show it, it is edited and the call
        // waits for it to appear; if they do, the original text goes back and the call waits for
        // it to vanish. Calls therefore alternate between the two directions.
        const bool editing = !listsShowEdit();
        const auto start = std::chrono::steady_clock::now();
        std::ofstream edit(tree() / editedFile, std::ios::trunc);
        edit << (editing ? "edited\n" : original);
        // Closing first flushes the text to the file, so the check below also catches a failed
        // write.
        edit.close();
        if (!edit) throw std::runtime_error("cannot edit " + editedFile);
        if (!nemora::testing::processEventsUntil([&] { return listsShowEdit() == editing; },
                                                 std::chrono::seconds(30))) {
            throw std::runtime_error("the lists never showed the edit");
        }
        return secondsSince(start);
    }

    ~Following() {
        // The watcher stops before the file is restored, so putting the text back starts no
        // further reload. The restore leaves the shared tree clean for the next run.
        watcher.stop();
        std::ofstream(tree() / editedFile, std::ios::trunc) << original;
    }

    // Order matters here: the manager is built from the engine, and the watcher from the manager
    // and the crash reporter. Members are destroyed in reverse, so the watcher goes before what it
    // was given.
    nemora::testing::RecordingCrashReporter crashes;
    std::shared_ptr<kelvane::GitRepositoryProtocol> engine;
    nemora::WorkingTreeManager manager;
    nemora::WorkingTreeWatcher watcher;
};

// --- cold rows: one run in a new process ---

std::string selfPath;

int runColdChild(const std::string& row, bool gitFirst) {
    if (row == "setup") {
        // Whichever runs first meets the colder file caches, so the caller chooses the order. The
        // output order stays the same: watcher first, then git.
        double git = gitFirst ? gitStatus() : 0;
        const double watcher = watchSetup();
        if (!gitFirst) git = gitStatus();
        std::printf("%.9f %.9f\n", watcher, git);
    } else {
        Following following;
        // Opening the lists happens before editAndWait starts its clock. The zero fills the second
        // field that runCold insists on reading.
        std::printf("%.9f %.9f\n", following.editAndWait(), 0.0);
    }
    return 0;
}

bool runCold(const std::string& row, bool gitFirst, double& first, double& second) {
    int out[2];
    // Close-on-exec keeps both pipe ends out of the child, apart from the copy that adddup2 places
    // on its standard output.
    if (pipe2(out, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<std::string> argv{selfPath, gitFirst ? "--cold-git-first" : "--cold", row};
    std::vector<char*> argp;
    // These pointers refer into the strings of argv, which must stay unchanged until the spawn;
    // the null added after them ends the list.
    for (auto& argument : argv) argp.push_back(argument.data());
    argp.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, selfPath.c_str(), &actions, nullptr, argp.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its write end, or the read loop below would never see the end of
    // the output.
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return false;
    }
    std::string text;
    char buffer[256];
    // The pipe is drained before waitpid, so a child can never be stuck on a full pipe while the
    // parent waits for it to exit.
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // Counts as success only if the child exited normally with code 0 and printed both numbers.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && std::sscanf(text.c_str(), "%lf %lf", &first, &second) == 2;
}

void BM_ColdWatchSetupBesideGitStatus(benchmark::State& state) {
    double watcherTotal = 0, gitTotal = 0;
    int iteration = 0;
    for (auto _ : state) {
        double watcher = 0, git = 0;
        // Even iterations run the watcher first and odd ones git, so four iterations give each
        // side two first turns.
        if (!runCold("setup", (iteration++ % 2) == 1, watcher, git)) {
            state.SkipWithError("the cold run failed");
            return;
        }
        state.SetIterationTime(watcher);
        watcherTotal += watcher;
        gitTotal += git;
    }
    state.counters["watch_setup_ms"] = watcherTotal / static_cast<double>(state.iterations()) * 1000;
    state.counters["git_status_ms"] = gitTotal / static_cast<double>(state.iterations()) * 1000;
    // A ratio of the totals, not a mean of per-iteration ratios, so longer runs weigh more.
    state.counters["ratio"] = watcherTotal / gitTotal;
}

void BM_ColdEditToLists(benchmark::State& state) {
    for (auto _ : state) {
        double seconds = 0, unused = 0;
        if (!runCold("edit", false, seconds, unused)) {
            state.SkipWithError("the cold run failed");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

// --- warm rows: repeated in this process ---

void BM_WarmWatchSetupBesideGitStatus(benchmark::State& state) {
    std::size_t watches = 0;
    watchSetup(&watches);  // one untimed round, so that warm means warm
    gitStatus();
    double watcherTotal = 0, gitTotal = 0;
    for (auto _ : state) {
        const double watcher = watchSetup();
        state.SetIterationTime(watcher);
        watcherTotal += watcher;
        // git status runs inside the loop but outside the reported time, which comes only from
        // SetIterationTime.
        gitTotal += gitStatus();
    }
    state.counters["watches"] = static_cast<double>(watches);
    state.counters["watch_setup_ms"] = watcherTotal / static_cast<double>(state.iterations()) * 1000;
    state.counters["git_status_ms"] = gitTotal / static_cast<double>(state.iterations()) * 1000;
    state.counters["ratio"] = watcherTotal / gitTotal;
}

void BM_WarmEditToLists(benchmark::State& state) {
    Following following;
    following.editAndWait();  // untimed: the first edit after opening is the cold row
    double gitTotal = 0;
    for (auto _ : state) {
        // After the untimed edit the first timed call puts the file back and the next edits it
        // again, so six iterations hold three of each.
        state.SetIterationTime(following.editAndWait());
        gitTotal += gitStatus();
    }
    // Of the whole time, 0.65 s are the latencies the application chose.
    state.counters["git_status_ms"] = gitTotal / static_cast<double>(state.iterations()) * 1000;
}

}  // namespace

int main(int argc, char** argv) {
    // Set before anything starts git, so child processes inherit it: no system or user
    // configuration, fixed messages, and an identity for commit-tree, which can no longer find one
    // in a global config.
    setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
    setenv("LC_ALL", "C", 1);
    setenv("GIT_AUTHOR_NAME", "Bench", 1);
    setenv("GIT_AUTHOR_EMAIL", "bench@example.com", 1);
    setenv("GIT_COMMITTER_NAME", "Bench", 1);
    setenv("GIT_COMMITTER_EMAIL", "bench@example.com", 1);
    QCoreApplication application(argc, argv);
    // A cold child leaves here, before any benchmark is set up, and uses the tree its parent
    // already built.
    if (argc == 3 && std::strcmp(argv[1], "--cold") == 0) return runColdChild(argv[2], false);
    if (argc == 3 && std::strcmp(argv[1], "--cold-git-first") == 0) return runColdChild(argv[2], true);

    selfPath = fs::canonical("/proc/self/exe").string();
    tree();  // built (or found) before anything is timed
    // Manual timing makes the values given to SetIterationTime the result. Iteration counts are
    // fixed because each round is expensive, and an even count keeps the turns of git and the
    // watcher balanced.
    benchmark::RegisterBenchmark("cold/watch_setup_beside_git_status", BM_ColdWatchSetupBesideGitStatus)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(4);
    benchmark::RegisterBenchmark("warm/watch_setup_beside_git_status", BM_WarmWatchSetupBesideGitStatus)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark("cold/edit_to_lists", BM_ColdEditToLists)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("warm/edit_to_lists", BM_WarmEditToLists)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(6);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
