// Loading the commit log through the runner and the parser, beside git
// producing the same output on its own.

#include <kelvane/GitCommand/CommandRunner.h>
#include <kelvane/GitCommand/GitCommand.h>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using kelvane::CommandRunner;
using kelvane::GitCommand;

constexpr int commitCount = 50000;
constexpr std::int64_t logLimit = 100000;

// Runs a program with stdin from `inputFile` (or /dev/null), appending its
// standard output to `output`; standard error is discarded. Returns the exit code.
int spawnAndRead(const std::vector<std::string>& argv, const fs::path& cwd, std::string& output,
                 const fs::path& inputFile = "/dev/null") {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, inputFile.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (rc != 0) {
        close(pipeFds[0]);
        throw std::runtime_error("cannot launch " + argv[0]);
    }
    char buffer[65536];
    for (;;) {
        ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n > 0) {
            output.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(pipeFds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A linear history of `commitCount` commits made once per process with
// fast-import; every third commit has a three-line body and some authors have
// non-ASCII names, as real histories do.
class BenchRepository {
public:
    static const BenchRepository& shared() {
        static BenchRepository repository;
        return repository;
    }

    const fs::path& path() const { return repo_; }

    ~BenchRepository() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

private:
    BenchRepository() {
        std::string pattern = (fs::temp_directory_path() / "nemora-log-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
        root_ = pattern;
        repo_ = root_ / "repo";
        fs::create_directories(repo_);

        const fs::path streamFile = root_ / "stream";
        {
            std::ofstream stream(streamFile, std::ios::binary);
            const char* authors[] = {"Ada Lovelace <ada@example.com>", "Zoë Ünicode <zoe@example.org>",
                                     "Grace Hopper <grace@example.net>", "Jürgen Ößwald <juergen@example.de>"};
            for (int i = 1; i <= commitCount; ++i) {
                std::string message = "Change " + std::to_string(i) + ": adjust module " + std::to_string(i % 97) +
                                      " for the next release";
                if (i % 3 == 0) {
                    message += "\n\nThe previous behaviour dropped entries under load.\n"
                               "This keeps them and adds a check.\nRefs #" + std::to_string(i);
                }
                message += "\n";
                const std::string content = "value " + std::to_string(i) + "\n";
                const std::string who = authors[i % 4];
                const std::string when = std::to_string(1600000000 + i * 60) + " +0000";
                stream << "commit refs/heads/main\nmark :" << i << "\n"
                       << "author " << who << " " << when << "\n"
                       << "committer " << who << " " << when << "\n"
                       << "data " << message.size() << "\n" << message;
                if (i > 1) stream << "from :" << (i - 1) << "\n";
                stream << "M 100644 inline src/file" << (i % 200) << ".txt\n"
                       << "data " << content.size() << "\n" << content << "\n";
            }
        }
        std::string ignored;
        if (spawnAndRead({"/usr/bin/git", "init", "-q"}, repo_, ignored) != 0 ||
            spawnAndRead({"/usr/bin/git", "fast-import", "--quiet"}, repo_, ignored, streamFile) != 0) {
            throw std::runtime_error("cannot build the benchmark repository");
        }
        fs::remove(streamFile);
    }

    fs::path root_;
    fs::path repo_;
};

std::vector<std::string> gitLogArgv() {
    std::vector<std::string> argv{"/usr/bin/git"};
    for (auto& argument : GitCommand(GitCommand::Log{logLimit, {}}).arguments()) argv.push_back(argument);
    return argv;
}

double gitAloneSeconds(const fs::path& repo, std::string& buffer) {
    buffer.clear();
    auto start = std::chrono::steady_clock::now();
    spawnAndRead(gitLogArgv(), repo, buffer);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// git alone, as the yardstick; its reader is a plain read loop.
void BM_GitLogAlone(benchmark::State& state) {
    const fs::path& repo = BenchRepository::shared().path();
    std::string buffer;
    double readerCpu = 0;
    double gitCpu = 0;
    for (auto _ : state) {
        buffer.clear();
        const double selfBefore = cpuSeconds(RUSAGE_SELF);
        const double childrenBefore = cpuSeconds(RUSAGE_CHILDREN);
        spawnAndRead(gitLogArgv(), repo, buffer);
        readerCpu += cpuSeconds(RUSAGE_SELF) - selfBefore;
        gitCpu += cpuSeconds(RUSAGE_CHILDREN) - childrenBefore;
        benchmark::DoNotOptimize(buffer.data());
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["bytes"] = static_cast<double>(buffer.size());
    state.counters["git_cpu_ms"] = gitCpu / iterations * 1000;
    state.counters["our_cpu_pct"] = readerCpu / gitCpu * 100;
}

// Reports what our side adds to git's own time. Each iteration also runs git
// alone (untimed) so both wall-clock figures come from the same moments; the
// processor time of this process against that of the git it ran is a second
// view that other load on the machine hardly disturbs.
template <typename Body>
void measureAgainstGit(benchmark::State& state, Body body) {
    const fs::path& repo = BenchRepository::shared().path();
    std::string buffer;
    double gitSeconds = 0;
    double oursSeconds = 0;
    double ourCpu = 0;
    double gitCpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        gitSeconds += gitAloneSeconds(repo, buffer);
        state.ResumeTiming();
        const double selfBefore = cpuSeconds(RUSAGE_SELF);
        const double childrenBefore = cpuSeconds(RUSAGE_CHILDREN);
        auto start = std::chrono::steady_clock::now();
        body(repo, state);
        oursSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ourCpu += cpuSeconds(RUSAGE_SELF) - selfBefore;
        gitCpu += cpuSeconds(RUSAGE_CHILDREN) - childrenBefore;
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["git_ms"] = gitSeconds / iterations * 1000;
    state.counters["added_pct"] = (oursSeconds - gitSeconds) / gitSeconds * 100;
    state.counters["git_cpu_ms"] = gitCpu / iterations * 1000;
    state.counters["our_cpu_pct"] = ourCpu / gitCpu * 100;
}

// The whole path the commit list takes: run, decode, cut into records, parse, stream.
void BM_RunnerStreamCommits(benchmark::State& state) {
    measureAgainstGit(state, [](const fs::path& repo, benchmark::State& s) {
        CommandRunner runner(repo);
        auto stream = runner.streamCommits(logLimit, {});
        std::size_t count = 0;
        while (auto commit = stream.next()) ++count;
        if (count != commitCount) s.SkipWithError("wrong number of commits");
        s.counters["commits"] = static_cast<double>(count);
    });
}

// The runner alone: launch, pipes, wait and decoding, without the parse.
void BM_RunnerRunLog(benchmark::State& state) {
    measureAgainstGit(state, [](const fs::path& repo, benchmark::State& s) {
        CommandRunner runner(repo);
        auto result = runner.run(GitCommand::Log{logLimit, {}});
        if (result.exitCode != 0) s.SkipWithError("git log failed");
        benchmark::DoNotOptimize(result.standardOutput.data());
    });
}

// The parse alone, on output captured once.
void BM_ParseLogOutput(benchmark::State& state) {
    const fs::path& repo = BenchRepository::shared().path();
    std::string output;
    spawnAndRead(gitLogArgv(), repo, output);
    for (auto _ : state) {
        auto commits = CommandRunner::commitsFromLog(output);
        if (commits.size() != commitCount) state.SkipWithError("wrong number of commits");
        benchmark::DoNotOptimize(commits.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(output.size()) * state.iterations());
}

// Same isolation for both sides: no user or system configuration, English messages.
const bool environmentReady = [] {
    setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
    setenv("LC_ALL", "C", 1);
    setenv("GIT_TERMINAL_PROMPT", "0", 1);
    setenv("GIT_PAGER", "", 1);
    setenv("GIT_EDITOR", "true", 1);
    return true;
}();

}  // namespace

// A handful of iterations each: one log takes most of a second.
BENCHMARK(BM_GitLogAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_RunnerRunLog)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_RunnerStreamCommits)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ParseLogOutput)->Unit(benchmark::kMillisecond)->MinTime(0.5);

BENCHMARK_MAIN();
