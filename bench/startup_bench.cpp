// Start-up: from starting the `nemora` process to its window's first paint
// (on the offscreen platform, the fixture repository open), beside one
// `git status` in the same repository; and the program's peak memory when it
// is asked to open a folder other than the one it showed last.
//
// Cold and warm: the page cache cannot be dropped without root, so "cold"
// means what a user's first run meets otherwise. For the application, a new
// empty cache and configuration folder per launch (nothing kept from earlier
// runs); for git status, every tracked file touched first, so git must look
// at their contents again instead of trusting the index. "Warm" repeats the
// same run with those kept.
#include "Support/BenchScratch.h"
#include "Support/Fixtures/FixtureRepository.h"
#include "Support/LargeRepository.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using nemora::fixtures::FixtureKind;
using nemora::fixtures::FixtureRepository;

namespace {

constexpr auto firstPaintLine = "nemora: first paint";

struct SharedFixture {
    kelvane::bench::BenchScratch scratch;
    FixtureRepository fixture = FixtureRepository::create(FixtureKind::standard, scratch.root() / "fixture");
};

SharedFixture& shared() {
    static SharedFixture instance;
    return instance;
}

// The inherited environment with the fixture's variables, then `extra`, in
// place of any of the same name (a name given twice would leave the first
// one in force).
std::vector<std::string> environmentWith(const std::vector<std::pair<std::string, std::string>>& extra) {
    auto changes = shared().fixture.environment();
    for (const auto& change : extra) {
        std::erase_if(changes, [&](const auto& earlier) { return earlier.first == change.first; });
        changes.push_back(change);
    }
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const auto& change : changes) replaced = replaced || change.first == name;
        if (!replaced) result.push_back(text);
    }
    for (const auto& [name, value] : changes) result.push_back(name + "=" + value);
    return result;
}

// Starts argv with standard output and error on a pipe; returns the pid and
// the pipe's reading end.
std::pair<pid_t, int> spawnWithPipe(const std::vector<std::string>& argv, const fs::path& cwd,
                                    std::vector<std::string> environment) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        throw std::runtime_error("cannot start " + argv[0]);
    }
    return {pid, fds[0]};
}

int reap(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Starts the application on `repository` with report of its first paint; its
// configuration, cache and single-instance socket are kept under `folder`, so
// no other running copy takes the start over. Returns the pid and the pipe
// of its output.
std::pair<pid_t, int> startApplication(const fs::path& folder, const fs::path& repository) {
    fs::create_directories(folder / "run");
    fs::permissions(folder / "run", fs::perms::owner_all);
    const auto environment = environmentWith({{"QT_QPA_PLATFORM", "offscreen"},
                                              {"XDG_CACHE_HOME", (folder / "cache").string()},
                                              {"XDG_CONFIG_HOME", (folder / "config").string()},
                                              {"XDG_RUNTIME_DIR", (folder / "run").string()}});
    return spawnWithPipe({NEMORA_APP_BINARY, "--report-first-paint", "--open", repository.string()}, repository,
                         environment);
}

// Reads the application's output until its first-paint line; throws when it
// ends or 30 s pass first.
void waitForFirstPaint(int fd) {
    std::string output;
    char buffer[4096];
    while (output.find(firstPaintLine) == std::string::npos) {
        pollfd wait{fd, POLLIN, 0};
        const int ready = poll(&wait, 1, 30000);
        if (ready < 0 && errno == EINTR) continue;
        const ssize_t n = ready > 0 ? read(fd, buffer, sizeof buffer) : 0;
        if (n <= 0) throw std::runtime_error("the application did not paint: " + output);
        output.append(buffer, static_cast<std::size_t>(n));
    }
}

// The application started by startApplication, stopped with SIGTERM and
// reaped when this goes.
struct RunningApplication {
    RunningApplication(const fs::path& folder, const fs::path& repository) {
        std::tie(pid, output) = startApplication(folder, repository);
    }
    ~RunningApplication() {
        kill(pid, SIGTERM);
        close(output);
        reap(pid);
    }
    RunningApplication(const RunningApplication&) = delete;
    RunningApplication& operator=(const RunningApplication&) = delete;

    pid_t pid = 0;
    int output = -1;
};

// Seconds from spawning the application to its first-paint line; the
// application is then stopped (not timed).
double launchUntilPainted(const fs::path& cacheFolder) {
    const auto start = std::chrono::steady_clock::now();
    const RunningApplication app(cacheFolder, shared().fixture.repository());
    waitForFirstPaint(app.output);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The process's peak resident memory so far, in MB (its own, not git's).
double peakMegabytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    throw std::runtime_error("no VmHWM for the application");
}

// Peak memory of a start on `repository`, taken 2 s after its first paint: a
// start on the large repository itself is at its peak within one second, so
// a start that loaded it beside the asked one would show it by then.
double peakOfStart(const fs::path& folder, const fs::path& repository) {
    const RunningApplication app(folder, repository);
    waitForFirstPaint(app.output);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    return peakMegabytes(app.pid);
}

// Starts the application on `repository` and stops it once its settings name
// that repository as the one shown.
void showLast(const fs::path& folder, const fs::path& repository) {
    const auto shown = [&] {
        std::ifstream file(folder / "config/nemora/defaults.json");
        for (std::string line; std::getline(file, line);) {
            if (line.find("selectedRepository") != std::string::npos) {
                return line.find(repository.string()) != std::string::npos;
            }
        }
        return false;
    };
    const RunningApplication app(folder, repository);
    waitForFirstPaint(app.output);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!shown()) {
        if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("the repository was not remembered");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Seconds for one `git status` in the fixture repository, its output read.
double gitStatus() {
    const auto& fixture = shared().fixture;
    const auto start = std::chrono::steady_clock::now();
    auto [pid, fd] = spawnWithPipe({"git", "status", "--porcelain=v2", "--branch"}, fixture.repository(),
                                   environmentWith({}));
    char buffer[65536];
    while (read(fd, buffer, sizeof buffer) > 0) {
    }
    close(fd);
    const int status = reap(pid);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("git status failed");
    return seconds;
}

// New modification times for every tracked file, so the index's stat data no
// longer matches.
void touchTrackedFiles() {
    static int round = 0;
    const auto& fixture = shared().fixture;
    const std::string listing = fixture.git({"ls-files", "-z"});
    const auto when = fs::file_time_type::clock::now() + std::chrono::seconds(++round);
    for (std::size_t start = 0; start < listing.size();) {
        const std::size_t end = listing.find('\0', start);
        const fs::path path = fixture.repository() / listing.substr(start, end - start);
        std::error_code ignored;  // deleted files in the fixture's changes
        fs::last_write_time(path, when, ignored);
        start = end == std::string::npos ? listing.size() : end + 1;
    }
}

void BM_AppFirstPaintCold(benchmark::State& state) {
    int launch = 0;
    for (auto _ : state) {
        const fs::path folder = shared().scratch.root() / ("cold-" + std::to_string(launch++));
        try {
            state.SetIterationTime(launchUntilPainted(folder));
        } catch (const std::exception& failure) {
            state.SkipWithError(failure.what());
            break;
        }
    }
}

void BM_AppFirstPaintWarm(benchmark::State& state) {
    const fs::path folder = shared().scratch.root() / "warm";
    try {
        launchUntilPainted(folder);
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
        return;
    }
    for (auto _ : state) state.SetIterationTime(launchUntilPainted(folder));
}

// Two starts with `--open` of the fixture in one configuration folder: after
// a start that showed the fixture ("plain"), and after one that showed the
// large repository ("open another"). A start loads only the folder asked
// for, so both peaks should match. Interleaved, one of each per iteration.
void BM_AppPeakMemoryOpeningAnotherFolder(benchmark::State& state) {
    const fs::path folder = shared().scratch.root() / "peak";
    const fs::path fixture = fs::canonical(shared().fixture.repository());
    const fs::path large = fs::canonical(kelvane::bench::LargeRepository::shared().path());
    double plain = 0, another = 0;
    try {
        for (auto _ : state) {
            showLast(folder, large);
            another += peakOfStart(folder, fixture);
            // The fixture is now the one shown last.
            plain += peakOfStart(folder, fixture);
        }
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
        return;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["plain_MB"] = plain / n;
    state.counters["another_MB"] = another / n;
    state.counters["another_plain_ratio"] = another / plain;
}

void BM_GitStatusCold(benchmark::State& state) {
    for (auto _ : state) {
        touchTrackedFiles();
        state.SetIterationTime(gitStatus());
    }
}

void BM_GitStatusWarm(benchmark::State& state) {
    gitStatus();
    for (auto _ : state) state.SetIterationTime(gitStatus());
}

}  // namespace

BENCHMARK(BM_AppFirstPaintCold)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_AppFirstPaintWarm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_AppPeakMemoryOpeningAnotherFolder)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GitStatusCold)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GitStatusWarm)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
