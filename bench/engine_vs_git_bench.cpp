// The engine's operations on a large repository beside git doing the same
// work, started directly. Every row runs warm (repeated in this process) and
// cold (the first call in a new process), and reports the engine's time, git's
// time and their ratio. The engine goes through its own runner and repository
// calls, exactly as the application uses them. The "process/" rows time whole
// processes instead, start to exit, which is what a user feels; where the two
// disagree, those count.

#include <kelvane/Diffing/GitDiffParser.h>
#include <kelvane/Diffing/PatchGenerator.h>
#include <kelvane/GitCommand/CommandRunner.h>
#include <kelvane/GitCommand/GitEnvironment.h>
#include <kelvane/GitCommand/OutputBuffer.h>
#include <kelvane/GitIndexReader/GitIndexReader.h>
#include <kelvane/GitRepository/GitRepository.h>
#include <kelvane/ObjectCache/ObjectCache.h>
#include <kelvane/RefReader/RefReader.h>
#include "Support/GitProcess.h"
#include "Support/LargeRepository.h"
#include "Support/PageCache.h"
#include "Support/PairedRatio.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

// The memory rows run in a process of their own that counts every
// allocation, so a parse's peak can be read off exactly; the timed rows count
// nothing, as the contended counters would slow the engine's threads.
namespace {
std::atomic<std::int64_t> liveBytes{0};
std::atomic<std::int64_t> peakBytes{0};
constexpr const char* countingVariable = "ENGINE_BENCH_COUNT_ALLOCATIONS";

bool counting() {
    static const bool on = [] {
        const char* value = std::getenv(countingVariable);
        return value && std::strcmp(value, "1") == 0;
    }();
    return on;
}

void addLive(std::int64_t bytes) {
    const std::int64_t now = liveBytes += bytes;
    std::int64_t peak = peakBytes.load(std::memory_order_relaxed);
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
}

void* counted(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    if (counting()) addLive(static_cast<std::int64_t>(malloc_usable_size(p)));
    return p;
}

void uncounted(void* p) {
    if (!p) return;
    if (counting()) liveBytes -= static_cast<std::int64_t>(malloc_usable_size(p));
    std::free(p);
}

// Aligned blocks count the bytes asked for: the room the alignment leaves
// around them is never touched. The size sits in the alignment unit before
// the block, as an unsized delete has nothing else to go by.
void* countedAligned(std::size_t size, std::align_val_t alignment) {
    const auto align = std::max(static_cast<std::size_t>(alignment), sizeof(std::size_t));
    auto* base = static_cast<char*>(std::aligned_alloc(align, align + (size ? size : 1)));
    if (!base) throw std::bad_alloc();
    std::memcpy(base + align - sizeof(std::size_t), &size, sizeof size);
    if (counting()) addLive(static_cast<std::int64_t>(size));
    return base + align;
}

void uncountedAligned(void* p, std::align_val_t alignment) {
    if (!p) return;
    const auto align = std::max(static_cast<std::size_t>(alignment), sizeof(std::size_t));
    char* base = static_cast<char*>(p) - align;
    std::size_t size = 0;
    std::memcpy(&size, base + align - sizeof(std::size_t), sizeof size);
    if (counting()) liveBytes -= static_cast<std::int64_t>(size);
    std::free(base);
}
}  // namespace

void* operator new(std::size_t size) { return counted(size); }
void* operator new[](std::size_t size) { return counted(size); }
void operator delete(void* p) noexcept { uncounted(p); }
void operator delete[](void* p) noexcept { uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { uncounted(p); }
void* operator new(std::size_t size, std::align_val_t alignment) { return countedAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return countedAligned(size, alignment); }
void operator delete(void* p, std::align_val_t alignment) noexcept { uncountedAligned(p, alignment); }
void operator delete[](void* p, std::align_val_t alignment) noexcept { uncountedAligned(p, alignment); }
void operator delete(void* p, std::size_t, std::align_val_t alignment) noexcept { uncountedAligned(p, alignment); }
void operator delete[](void* p, std::size_t, std::align_val_t alignment) noexcept { uncountedAligned(p, alignment); }

namespace {

namespace fs = std::filesystem;
using namespace kelvane;
using bench::LargeRepository;
using bench::pairedRatio;
using bench::runGitDirectly;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One row of the comparison: the engine's call and the git run(s) it is
// measured against. `prepare` runs untimed before each engine call.
struct Row {
    std::function<void()> prepare;
    // The engine's call; what it returns is dropped once the clock has
    // stopped, as git's output is on the other side.
    std::function<std::shared_ptr<void>()> engine;
    std::function<double()> git;  // seconds git took
};

double gitSeconds(const GitCommand& command) {
    auto result = runGitDirectly(command, LargeRepository::shared().path());
    if (result.exitCode > 1) throw std::runtime_error("git failed in the yardstick run");
    return result.seconds;
}

struct Engine {
    std::shared_ptr<ObjectCache> cache = std::make_shared<ObjectCache>();
    std::shared_ptr<CommandRunner> runner = std::make_shared<CommandRunner>(LargeRepository::shared().path());
    std::unique_ptr<GitRepository> repository =
        std::make_unique<GitRepository>(LargeRepository::shared().path(), cache);

    const WorkingTreeFile& file(const std::string& path) {
        status = repository->getWorkingTreeStatus();
        const WorkingTreeFile* found = status.files().find(path);
        if (!found) throw std::runtime_error("the benchmark file is not in the status");
        return *found;
    }
    WorkingTreeStatus status;
};

Engine& engine() {
    static Engine instance;
    return instance;
}

// What staging a hunk and unstaging it again needs: both hunks, both file
// states and the two patches git applies for them.
struct StagingCase {
    DiffHunk unstagedHunk, stagedHunk;
    std::optional<WorkingTreeFile> beforeStaging, afterStaging;
    std::string stagePatch, unstagePatch;

    static const StagingCase& shared() {
        static StagingCase instance = [] {
            StagingCase c;
            Engine& e = engine();
            c.beforeStaging = e.file(LargeRepository::stagingFile);
            c.unstagedHunk = e.repository->getUnstagedDiff(*c.beforeStaging).at(0);
            e.repository->stageHunk(c.unstagedHunk, *c.beforeStaging);
            c.afterStaging = e.file(LargeRepository::stagingFile);
            c.stagedHunk = e.repository->getStagedDiff(*c.afterStaging).at(0);
            e.repository->unstageHunk(c.stagedHunk, *c.afterStaging);
            PatchGenerator generator;
            c.stagePatch = generator.generatePatch(c.unstagedHunk, *c.beforeStaging);
            c.unstagePatch = generator.generateReversePatch(c.stagedHunk, *c.afterStaging);
            return c;
        }();
        return instance;
    }
};

const WorkingTreeFile& bigFileEntry() {
    static const WorkingTreeFile file = engine().file(LargeRepository::bigFile);
    return file;
}

void require(bool condition, const char* what) {
    if (!condition) throw std::runtime_error(what);
}

template <typename T>
std::shared_ptr<void> kept(T value) {
    return std::make_shared<T>(std::move(value));
}

std::map<std::string, Row> rows() {
    const LargeRepository& data = LargeRepository::shared();
    std::map<std::string, Row> r;
    r["history_full"] = {nullptr,
                         [] {
                             auto commits = engine().repository->getAllCommits(100000, {});
                             require(commits.size() == LargeRepository::commitCount, "history is short");
                             return kept(std::move(commits));
                         },
                         [] { return gitSeconds(GitCommand::Log{100000, {}}); }};
    r["history_first_page"] = {nullptr,
                               [] {
                                   auto commits = engine().repository->getAllCommits(500, {});
                                   require(commits.size() == 500, "first page is short");
                                   return kept(std::move(commits));
                               },
                               [] { return gitSeconds(GitCommand::Log{500, {}}); }};
    r["status"] = {nullptr,
                   [] {
                       auto status = engine().repository->getWorkingTreeStatus();
                       require(status.files().size() == 2, "status is wrong");
                       return kept(std::move(status));
                   },
                   [] { return gitSeconds(GitCommand::Status{true}); }};
    r["index_read"] = {nullptr,
                       [] {
                           GitIndexReader reader(engine().runner);
                           auto snapshot = reader.readIndex(LargeRepository::shared().path() / ".git" / "index");
                           require(snapshot.entryCount() == LargeRepository::fileCount, "index is short");
                           return kept(std::move(snapshot));
                       },
                       [] { return gitSeconds(GitCommand::LsFilesStaged{}); }};
    r["refs"] = {nullptr,
                 [] {
                     RefReader reader(engine().runner, std::make_shared<ObjectCache>());
                     auto refs = reader.getRefs();
                     require(refs.size() > LargeRepository::refCount, "refs are missing");
                     return kept(std::move(refs));
                 },
                 [] { return gitSeconds(GitCommand::ShowRef{}); }};
    // The file's status entry is looked up untimed: git's side is the diff alone.
    r["diff_unstaged_8mb"] = {[] { bigFileEntry(); },
                              [] {
                                  auto hunks = engine().repository->getUnstagedDiff(bigFileEntry());
                                  require(!hunks.empty(), "no unstaged diff");
                                  return kept(std::move(hunks));
                              },
                              [] { return gitSeconds(GitCommand::Diff{LargeRepository::bigFile, false, false, false}); }};
    const std::string commit = data.bigChange();
    const std::string parent = data.bigChangeParent();
    r["diff_commit_8mb"] = {[] { engine().cache->clear(); },
                            [commit] {
                                auto hunks = engine().repository->getFileDiff(commit, LargeRepository::bigFile, std::nullopt);
                                require(!hunks.empty(), "no commit diff");
                                return kept(std::move(hunks));
                            },
                            [commit, parent] {
                                return gitSeconds(GitCommand::DiffCommits{parent, commit, LargeRepository::bigFile});
                            }};
    r["stage_unstage_hunk"] = {[] { StagingCase::shared(); },
                               [] {
                                   const StagingCase& c = StagingCase::shared();
                                   engine().repository->stageHunk(c.unstagedHunk, *c.beforeStaging);
                                   engine().repository->unstageHunk(c.stagedHunk, *c.afterStaging);
                                   return std::shared_ptr<void>();
                               },
                               [] {
                                   const StagingCase& c = StagingCase::shared();
                                   return gitSeconds(GitCommand::ApplyPatch{c.stagePatch, true, false}) +
                                          gitSeconds(GitCommand::ApplyPatch{c.unstagePatch, true, false});
                               }};
    return r;
}

const std::map<std::string, Row>& allRows() {
    static const std::map<std::string, Row> instance = rows();
    return instance;
}

// In a child process: the row's first engine call and git's run, in the
// given order, so that neither side always finds the files the other just read.
int runColdChild(const std::string& name, bool gitFirst) {
    const Row& row = allRows().at(name);
    if (row.prepare) row.prepare();
    double git = gitFirst ? row.git() : 0;
    const auto start = std::chrono::steady_clock::now();
    std::shared_ptr<void> result = row.engine();
    const double engineSeconds = secondsSince(start);
    result.reset();
    if (!gitFirst) git = row.git();
    std::printf("%.9f %.9f\n", engineSeconds, git);
    return 0;
}

std::string selfPath;

// Runs this program again with `arguments` and gives back what it printed.
std::string runSelf(const std::vector<std::string>& arguments, bool countAllocations) {
    return bench::runProgramDirectly(selfPath, arguments, fs::current_path(),
                                     {{countingVariable, countAllocations ? "1" : "0"}})
        .output;
}

void coldRow(benchmark::State& state, const std::string& name) {
    double engineTotal = 0, gitTotal = 0;
    std::vector<std::pair<double, double>> runs;
    int iteration = 0;
    for (auto _ : state) {
        const bool gitFirst = (iteration++ % 2) == 1;
        const std::string text = runSelf({gitFirst ? "--cold-git-first" : "--cold", name}, false);
        double engineSeconds = 0, git = 0;
        if (std::sscanf(text.c_str(), "%lf %lf", &engineSeconds, &git) != 2) {
            state.SkipWithError("the cold run failed");
            return;
        }
        state.SetIterationTime(engineSeconds);
        engineTotal += engineSeconds;
        gitTotal += git;
        runs.emplace_back(engineSeconds, git);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["engine_ms"] = engineTotal / n * 1000;
    state.counters["git_ms"] = gitTotal / n * 1000;
    state.counters["ratio"] = pairedRatio(runs);
    state.counters["ratio_of_sums"] = engineTotal / gitTotal;
}

void warmRow(benchmark::State& state, const std::string& name) {
    const Row& row = allRows().at(name);
    // One untimed round first, so that warm means warm.
    if (row.prepare) row.prepare();
    row.engine();
    row.git();
    double engineTotal = 0, gitTotal = 0;
    std::vector<std::pair<double, double>> runs;
    int iteration = 0;
    for (auto _ : state) {
        double git = 0;
        // Each side goes first every other time.
        const bool gitFirst = (iteration++ % 2) == 1;
        if (gitFirst) git = row.git();
        if (row.prepare) row.prepare();
        const auto start = std::chrono::steady_clock::now();
        std::shared_ptr<void> result = row.engine();
        const double engineSeconds = secondsSince(start);
        result.reset();
        state.SetIterationTime(engineSeconds);
        engineTotal += engineSeconds;
        if (!gitFirst) git = row.git();
        gitTotal += git;
        runs.emplace_back(engineSeconds, git);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["engine_ms"] = engineTotal / n * 1000;
    state.counters["git_ms"] = gitTotal / n * 1000;
    state.counters["ratio"] = pairedRatio(runs);
    state.counters["ratio_of_sums"] = engineTotal / gitTotal;
}

// In a counting process: the reading of the 8 MB working-tree diff alone, what
// it allocates at its peak and what the result keeps, against the size of
// the diff. The engine reads git's output in pieces as the pipe gives them
// (the pieces themselves stand for the pipe and are not counted); the parse
// of the whole text at once is reported beside it.
std::map<std::string, double> diffParseMemory() {
    const std::string diff =
        runGitDirectly(GitCommand::Diff{LargeRepository::bigFile, false, false, false}, LargeRepository::shared().path())
            .output;
    const auto size = static_cast<double>(diff.size());
    std::int64_t before = liveBytes.load();
    peakBytes.store(before);
    std::int64_t kept = 0;
    {
        GitDiffParser::Incremental reading;
        for (std::size_t at = 0; at < diff.size(); at += OutputBuffer::readChunk) {
            reading.add(std::string_view(diff).substr(at, OutputBuffer::readChunk));
        }
        auto hunks = reading.finish();
        kept = liveBytes.load() - before;
        benchmark::DoNotOptimize(hunks.data());
    }
    const std::int64_t peak = peakBytes.load() - before;
    before = liveBytes.load();
    peakBytes.store(before);
    auto whole = GitDiffParser().parse(diff);
    const std::int64_t wholePeak = peakBytes.load() - before;
    benchmark::DoNotOptimize(whole.data());
    return {{"diff_MB", size / 1e6},
            {"peak_x_diff", static_cast<double>(peak) / size},
            {"kept_x_diff", static_cast<double>(kept) / size},
            {"whole_text_peak_x_diff", static_cast<double>(wholePeak) / size}};
}

// In a counting process: what the engine allocates at its peak while loading
// the full history, beside the peak resident size of git producing the same
// log, as a small process of this program's reports it: a process started
// from a large one carries the large one's peak into its own figure.
std::map<std::string, double> historyMemory() {
    const GitCommand log = GitCommand::Log{100000, {}};
    const std::int64_t before = liveBytes.load();
    peakBytes.store(before);
    double kept = 0;
    {
        auto commits = engine().repository->getAllCommits(100000, {});
        require(commits.size() == LargeRepository::commitCount, "history is short");
        kept = static_cast<double>(liveBytes.load() - before);
    }
    const auto enginePeak = static_cast<double>(peakBytes.load() - before);
    std::vector<std::string> arguments{"--peak-rss", LargeRepository::shared().path().string(), "/usr/bin/git"};
    for (auto& argument : log.arguments()) arguments.push_back(argument);
    const double gitPeak = std::stod(runSelf(arguments, false)) * 1024;
    return {{"engine_heap_peak_MB", enginePeak / 1e6},
            {"engine_kept_MB", kept / 1e6},
            {"git_peak_rss_MB", gitPeak / 1e6},
            {"ratio", enginePeak / gitPeak}};
}

// Started fresh, so small: forks `program` in `folder` with its output
// dropped and prints its peak resident size in kilobytes. The fork's own
// peak starts from this small process's, not from the one that started it.
int runPeakRssChild(int argc, char** argv) {
    if (argc < 4) return 1;
    const pid_t pid = fork();
    if (pid < 0) return 1;
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        if (null < 0 || chdir(argv[2]) != 0) _exit(127);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execv(argv[3], argv + 3);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
    std::printf("%ld\n", usage.ru_maxrss);
    return 0;
}

const std::map<std::string, std::function<std::map<std::string, double>()>> memoryRows{
    {"history_full", historyMemory}, {"diff_parse_8mb", diffParseMemory}};

int runMemoryChild(const std::string& name) {
    if (!counting()) return 1;
    for (const auto& [key, value] : memoryRows.at(name)()) std::printf("%s %.9g\n", key.c_str(), value);
    return 0;
}

void memoryRow(benchmark::State& state, const std::string& name) {
    for (auto _ : state) {
        std::istringstream text(runSelf({"--memory", name}, true));
        std::string key;
        double value = 0;
        bool any = false;
        while (text >> key >> value) {
            state.counters[key] = value;
            any = true;
        }
        if (!any) state.SkipWithError("the memory run failed");
    }
}

// Whole processes, as a user measures them: the engine's call made by a small
// program of its own (bench/Drivers/engine_process_driver), from its start to
// its exit, beside git's own command(s) writing to /dev/null. Every git of a
// row, alone or under the launcher of the floors, gets the environment the
// engine's runner gives its git for the same work (GIT_FLUSH included), so
// both sides ask git for the same writes. Cold: the repository's files
// dropped from the page cache before each side.
struct GitStep {
    std::vector<std::string> arguments;
    std::map<std::string, std::string> environment;  // laid over the row's
    std::string input;                               // a file; empty: /dev/null
};

GitStep step(const GitCommand& command, std::string input = {}) {
    return {command.arguments(), gitEnvironmentFor(command), std::move(input)};
}

// git's own command for work the engine does with `like`.
GitStep step(std::vector<std::string> arguments, const GitCommand& like) {
    return {std::move(arguments), gitEnvironmentFor(like), {}};
}

struct ProcessRow {
    std::vector<std::string> driver;                 // the driver's row and its arguments
    std::vector<GitStep> git;                        // run one after another
    std::map<std::string, std::string> environment;  // for every side
    // The driver's row that runs the same command through the engine's
    // runner and drops the bytes.
    std::vector<std::string> floor;
};

// A file of the rows' own in the temporary folder: a patch, a configuration.
std::string scratchFile(const std::string& name, const std::string& text) {
    const fs::path path = fs::temp_directory_path() / ("engine-process-bench-" + name);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throw std::runtime_error("cannot write " + path.string());
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    return path.string();
}

std::map<std::string, ProcessRow> processRows() {
    const LargeRepository& data = LargeRepository::shared();
    // As the global configuration: the engine lays its own settings over
    // GIT_CONFIG_COUNT, so a setting passed that way never reached its git.
    const std::map<std::string, std::string> noGraph{
        {"GIT_CONFIG_GLOBAL", scratchFile("no-commit-graph.gitconfig", "[core]\n\tcommitGraph = false\n")}};
    const GitCommand history = GitCommand::Log{LargeRepository::commitCount, {}};
    std::map<std::string, ProcessRow> r;
    r["index_listing"] = {{"index_listing", std::to_string(LargeRepository::fileCount)},
                          {step(GitCommand::LsFilesStaged{})},
                          {},
                          {"output_only", "index_listing"}};
    r["refs"] = {{"refs", std::to_string(LargeRepository::refCount)},
                 {step(GitCommand::ShowRef{})},
                 {},
                 {"output_only", "refs"}};
    r["branches"] = {{"branches"}, {step({"branch", "--all"}, GitCommand::ShowRef{})}};
    r["status"] = {{"status"}, {step(GitCommand::Status{true})}};
    r["history_full"] = {{"history", std::to_string(LargeRepository::commitCount)}, {step(history)}};
    r["history_full_no_graph"] = {{"history", std::to_string(LargeRepository::commitCount)}, {step(history)}, noGraph};
    r["history_first_500"] = {{"history", "500"}, {step(GitCommand::Log{500, {}})}};
    r["history_first_2000"] = {{"history", "2000"}, {step(GitCommand::Log{2000, {}})}};
    r["diff_unstaged_8mb"] = {{"diff_unstaged", LargeRepository::bigFile},
                              {step(GitCommand::Diff{LargeRepository::bigFile, false, false, false})}};
    r["diff_commit_8mb"] = {{"diff_commit", data.bigChange(), LargeRepository::bigFile},
                            {step(GitCommand::DiffCommits{data.bigChangeParent(), data.bigChange(),
                                                          LargeRepository::bigFile})}};
    r["stage_unstage_file"] = {{"stage_unstage_file", LargeRepository::stagingFile},
                               {step({"add", "--", LargeRepository::stagingFile},
                                     GitCommand::Add{LargeRepository::stagingFile}),
                                step({"reset", "-q", "--", LargeRepository::stagingFile},
                                     GitCommand::Reset{LargeRepository::stagingFile})}};
    const StagingCase& staging = StagingCase::shared();
    r["stage_unstage_hunk"] = {
        {"stage_unstage_hunk", LargeRepository::stagingFile},
        {step(GitCommand::Diff{LargeRepository::stagingFile, false, false, false}),
         step(GitCommand::ApplyPatch{staging.stagePatch, true, false}, scratchFile("stage.patch", staging.stagePatch)),
         step(GitCommand::Diff{LargeRepository::stagingFile, true, false, false}),
         step(GitCommand::ApplyPatch{staging.unstagePatch, true, false},
              scratchFile("unstage.patch", staging.unstagePatch))}};
    return r;
}

const std::map<std::string, ProcessRow>& allProcessRows() {
    static const std::map<std::string, ProcessRow> instance = processRows();
    return instance;
}

// A program of bench/Drivers, built beside this one.
std::string driverPath(const char* name = "engine_process_driver") {
    return (fs::path(selfPath).parent_path() / "Drivers" / name).string();
}

// One side's whole-process run: wall and processor seconds (its own and its gits').
struct Timing {
    double wall = 0, cpu = 0;
};

Timing driverRun(const ProcessRow& row, const std::vector<std::string>& driverRow) {
    std::vector<std::string> arguments{driverRow.front(), LargeRepository::shared().path().string()};
    arguments.insert(arguments.end(), driverRow.begin() + 1, driverRow.end());
    const auto result = bench::runProgramToNull(driverPath(), arguments, LargeRepository::shared().path(),
                                                row.environment);
    if (result.exitCode != 0) throw std::runtime_error("the engine's process failed: " + driverRow.front());
    return {result.seconds, result.cpuSeconds};
}

Timing gitRun(const ProcessRow& row) {
    Timing total;
    for (const GitStep& git : row.git) {
        std::map<std::string, std::string> environment = row.environment;
        for (const auto& [name, value] : git.environment) environment[name] = value;
        const auto result = bench::runProgramToNull("/usr/bin/git", git.arguments, LargeRepository::shared().path(),
                                                    environment, git.input.empty() ? "/dev/null" : git.input);
        if (result.exitCode > 1) throw std::runtime_error("git failed in the yardstick run");
        total.wall += result.seconds;
        total.cpu += result.cpuSeconds;
    }
    return total;
}

// The row's git command(s) started by bench/Drivers/git_start_floor, a
// program that does nothing else: what a second process start costs alone
// ("null", output to /dev/null) and with a sink that really takes the bytes
// ("file", output into a memory file read once git exits). No launcher of git
// can go under these.
Timing launcherRun(const ProcessRow& row, const char* sink) {
    if (!row.git.empty() && !row.git.front().input.empty()) throw std::runtime_error("the launcher's first git reads nothing");
    std::vector<std::string> arguments{sink};
    for (std::size_t i = 0; i < row.git.size(); ++i) {
        const GitStep& git = row.git[i];
        if (i > 0) arguments.insert(arguments.end(), {";", git.input.empty() ? "/dev/null" : git.input});
        for (const auto& [name, value] : git.environment) arguments.push_back(name + "=" + value);
        arguments.push_back("/usr/bin/git");
        arguments.insert(arguments.end(), git.arguments.begin(), git.arguments.end());
    }
    const auto result = bench::runProgramToNull(driverPath("git_start_floor"), arguments,
                                                LargeRepository::shared().path(), row.environment);
    if (result.exitCode > 1) throw std::runtime_error("git failed under the start floor's launcher");
    return {result.seconds, result.cpuSeconds};
}

// Runs of one side beside the same iteration's git (or sink) run, for the
// paired ratios of wall and processor time.
struct Beside {
    std::vector<std::pair<double, double>> wall, cpu;
    double wallTotal = 0, cpuTotal = 0;

    void add(Timing side, Timing against) {
        wall.emplace_back(side.wall, against.wall);
        cpu.emplace_back(side.cpu, against.cpu);
        wallTotal += side.wall;
        cpuTotal += side.cpu;
    }
};

// The machine the figures come from: the cores this process may run on (as
// `taskset` left them) and the load, printed with the results (the library's
// header gives the load at the start), since figures taken beside other work
// read differently.
std::string allowedCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return "unknown";
    std::string list;
    for (int core = 0; core < CPU_SETSIZE; ++core) {
        if (!CPU_ISSET(core, &set)) continue;
        if (!list.empty()) list += ',';
        list += std::to_string(core);
    }
    return list + " (" + std::to_string(CPU_COUNT(&set)) + " cores)";
}

double loadAverage() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

std::string loadAverages() {
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) != 3) return "unknown";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", load[0], load[1], load[2]);
    return text;
}

void processRow(benchmark::State& state, const std::string& name, bool cold) {
    const ProcessRow& row = allProcessRows().at(name);
    const auto evict = [cold] {
        if (cold) bench::evictFilesUnder(LargeRepository::shared().path());
    };
    if (!cold) {
        driverRun(row, row.driver);
        gitRun(row);
        launcherRun(row, "file");
    }
    Beside engineVsGit, floorVsGit, startVsGit, sinkVsGit, engineVsSink;
    Timing gitTotal;
    int iteration = 0;
    try {
        // The engine, git and the sink floor run in every order, each
        // iteration the reverse of the one before it, so a pair of
        // iterations cancels out which of any two sides went first.
        static constexpr const char* orders[] = {"egs", "sge", "gse", "esg", "seg", "ges"};
        for (auto _ : state) {
            Timing engineSide, git, sink;
            for (const char* side = orders[iteration++ % 6]; *side; ++side) {
                evict();
                if (*side == 'e') engineSide = driverRun(row, row.driver);
                else if (*side == 'g') git = gitRun(row);
                else sink = launcherRun(row, "file");
            }
            // After the three, so their alternation is as without them.
            if (!row.floor.empty()) {
                evict();
                floorVsGit.add(driverRun(row, row.floor), git);
            }
            evict();
            startVsGit.add(launcherRun(row, "null"), git);
            sinkVsGit.add(sink, git);
            engineVsSink.add(engineSide, sink);
            engineVsGit.add(engineSide, git);
            gitTotal.wall += git.wall;
            gitTotal.cpu += git.cpu;
            state.SetIterationTime(engineSide.wall);
        }
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    const double n = static_cast<double>(state.iterations());
    const auto ms = [n](double seconds) { return seconds / n * 1000; };
    // Wall time, then processor time (`cpu_`): the engine against git, the
    // floors against git, and the engine against the sink floor.
    state.counters["engine_ms"] = ms(engineVsGit.wallTotal);
    state.counters["git_ms"] = ms(gitTotal.wall);
    state.counters["ratio"] = pairedRatio(engineVsGit.wall);
    state.counters["cpu_engine_ms"] = ms(engineVsGit.cpuTotal);
    state.counters["cpu_git_ms"] = ms(gitTotal.cpu);
    state.counters["cpu_ratio"] = pairedRatio(engineVsGit.cpu);
    if (!floorVsGit.wall.empty()) {
        state.counters["floor_ms"] = ms(floorVsGit.wallTotal);
        state.counters["floor_ratio"] = pairedRatio(floorVsGit.wall);
    }
    state.counters["start_floor_ratio"] = pairedRatio(startVsGit.wall);
    state.counters["sink_floor_ms"] = ms(sinkVsGit.wallTotal);
    state.counters["sink_floor_ratio"] = pairedRatio(sinkVsGit.wall);
    state.counters["cpu_sink_floor_ratio"] = pairedRatio(sinkVsGit.cpu);
    state.counters["over_sink"] = pairedRatio(engineVsSink.wall);
    state.counters["cpu_over_sink"] = pairedRatio(engineVsSink.cpu);
    // The one-minute load as the row ends: the machine's other work at the time.
    state.counters["load"] = loadAverage();
}

int processIterations() {
    const char* asked = std::getenv("ENGINE_BENCH_PROCESS_ITERATIONS");
    const int count = asked ? std::atoi(asked) : 0;
    return count > 0 ? count : 40;
}

const char* const rowNames[] = {"history_full", "history_first_page", "status",           "index_read",
                                "refs",         "diff_unstaged_8mb",  "diff_commit_8mb", "stage_unstage_hunk"};

}  // namespace

int main(int argc, char** argv) {
    setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
    setenv("LC_ALL", "C", 1);
    setenv("GIT_AUTHOR_NAME", "Bench", 1);
    setenv("GIT_AUTHOR_EMAIL", "bench@example.com", 1);
    setenv("GIT_COMMITTER_NAME", "Bench", 1);
    setenv("GIT_COMMITTER_EMAIL", "bench@example.com", 1);
    if (argc >= 4 && std::strcmp(argv[1], "--peak-rss") == 0) return runPeakRssChild(argc, argv);
    selfPath = fs::canonical("/proc/self/exe").string();
    if (argc == 3 && std::strcmp(argv[1], "--cold") == 0) return runColdChild(argv[2], false);
    if (argc == 3 && std::strcmp(argv[1], "--cold-git-first") == 0) return runColdChild(argv[2], true);
    if (argc == 3 && std::strcmp(argv[1], "--memory") == 0) return runMemoryChild(argv[2]);

    LargeRepository::shared();  // built before anything is timed
    // Even counts: each side goes first in half the runs. Whichever runs
    // first in a process meets memory the machine has not handed out lately,
    // which on a virtual machine costs it up to a fifth of git's time. Single
    // cold runs of one side vary by a quarter here, so cold rows take twenty.
    for (const char* name : rowNames) {
        const std::string row = name;
        benchmark::RegisterBenchmark(("cold/" + row).c_str(), [row](benchmark::State& s) { coldRow(s, row); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(20);
        benchmark::RegisterBenchmark(("warm/" + row).c_str(), [row](benchmark::State& s) { warmRow(s, row); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(12);
    }
    for (const char* name : {"index_listing", "refs", "branches", "status", "history_full", "history_full_no_graph",
                             "history_first_500", "history_first_2000", "diff_unstaged_8mb", "diff_commit_8mb",
                             "stage_unstage_file", "stage_unstage_hunk"}) {
        const std::string row = name;
        for (const bool cold : {true, false}) {
            // Twenty pairs. Single runs of half a second vary by a fifth
            // here, on either side; with ten pairs the middle still moved by
            // a tenth from one run to the next, as much as the sink floor's
            // own ratio to git did. ENGINE_BENCH_PROCESS_ITERATIONS sets
            // another count, for runs that must fit a busy machine's time.
            benchmark::RegisterBenchmark(("process/" + row + (cold ? "/cold" : "/warm")).c_str(),
                                         [row, cold](benchmark::State& s) { processRow(s, row, cold); })
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(processIterations());
        }
    }
    for (const auto& [name, measure] : memoryRows) {
        const std::string row = name;
        benchmark::RegisterBenchmark(("memory/" + row).c_str(), [row](benchmark::State& s) { memoryRow(s, row); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    benchmark::AddCustomContext("cores", allowedCores());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("cores: %s; load at the end: %s\n", allowedCores().c_str(), loadAverages().c_str());
    benchmark::Shutdown();
    return 0;
}
