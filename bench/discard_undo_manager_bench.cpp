// Discarding the changes of a 200 MB file and undoing that discard, beside
// `git restore` of the same file: the time of each, and the peak resident
// size of this process above its size before the operation. The undo's
// bytes go to git's object store (as a stash keeps them) and come back
// streamed from it, so neither step holds the file in memory; the git runs
// both sides start are measured apart (their peak resident size).
#include "Core/Managers/WorkingTreeManager.h"
#include "Core/Services/GitActionHistory.h"
#include <kelvane/GitCommand/GitCommand.h>
#include <kelvane/GitRepository/GitRepository.h>
#include <kelvane/ObjectCache/ObjectCache.h>
#include "Support/BenchScratch.h"
#include "Support/GitProcess.h"
#include "Support/TaskWait.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace kelvane;
namespace fs = std::filesystem;

namespace {

constexpr std::int64_t fileSize = 200LL * 1024 * 1024;
constexpr const char* bigFile = "big.bin";

// Bytes that do not compress (a build artefact, a picture), a megabyte at a
// time so that writing them costs this process no memory; `seed` makes each
// version a new object.
void writeVersion(const fs::path& file, std::uint64_t seed) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    std::vector<std::uint64_t> chunk(1024 * 1024 / sizeof(std::uint64_t));
    std::uint64_t state = 0x9E3779B97F4A7C15ULL ^ (seed * 0xD1B54A32D192ED03ULL);
    for (std::int64_t written = 0; written < fileSize; written += 1024 * 1024) {
        for (auto& word : chunk) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            word = state;
        }
        out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(chunk.size() * 8));
    }
}

// The resident size now and its peak since the last reset, in bytes.
std::int64_t statusValue(const char* field) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(field, 0) == 0) return std::stoll(line.substr(std::strlen(field))) * 1024;
    }
    return 0;
}
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The largest peak resident size of any git this process started and reaped.
double childrenPeakMB() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

struct BenchRepository {
    bench::BenchScratch scratch;
    fs::path root;
    std::uint64_t versions = 1;
    BenchRepository() {
        root = scratch.newRepository("repo");
        writeVersion(root / bigFile, 0);
        bench::git(root, {"add", bigFile});
        bench::git(root, {"commit", "-q", "-m", "big"});
    }
    // A new version on disk, staged or not.
    void change(bool staged) {
        writeVersion(root / bigFile, versions++);
        if (staged) bench::git(root, {"add", bigFile});
    }
};

BenchRepository& repository() {
    static BenchRepository instance;
    return instance;
}

// Not a real repository model: the working tree's undo entries reach their
// manager themselves and never read it.
alignas(std::max_align_t) unsigned char contextStorage[64];
nemora::RepositoryContext& unusedContext() { return *reinterpret_cast<nemora::RepositoryContext*>(contextStorage); }

void reportMemory(benchmark::State& state, double peakAboveMB) {
    state.counters["peak_rss_above_start_MB"] = peakAboveMB;
    state.counters["git_runs_peak_rss_MB"] = childrenPeakMB();
}

// git's own: the working file from the index (or, staged, HEAD into the index and the file).
void BM_GitRestore(benchmark::State& state) {
    const bool staged = state.range(0) != 0;
    auto& repo = repository();
    double peak = 0;
    for (auto _ : state) {
        repo.change(staged);
        double seconds = 0;
        if (staged) {
            const auto reset = bench::runGitDirectly(GitCommand{GitCommand::Reset{bigFile}}, repo.root);
            seconds += reset.seconds;
            peak = std::max(peak, reset.peakKilobytes / 1024.0);
        }
        const auto restore = bench::runGitDirectly(GitCommand{GitCommand::Restore{bigFile}}, repo.root);
        if (restore.exitCode != 0) state.SkipWithError("git restore failed");
        seconds += restore.seconds;
        peak = std::max(peak, restore.peakKilobytes / 1024.0);
        state.SetIterationTime(seconds);
    }
    state.counters["git_peak_rss_MB"] = peak;
    state.SetBytesProcessed(state.iterations() * fileSize);
}

void discard(nemora::WorkingTreeManager& manager, bool staged) {
    nemora::testing::waitForTask(staged ? manager.discardStagedFile(bigFile) : manager.discardFile(bigFile),
                                 std::chrono::minutes(5));
}

void BM_Discard(benchmark::State& state) {
    const bool staged = state.range(0) != 0;
    auto& repo = repository();
    auto engine = std::make_shared<GitRepository>(repo.root, std::make_shared<ObjectCache>());
    nemora::GitActionHistory history;
    nemora::WorkingTreeManager manager(engine, repo.root, nullptr, &history);
    double peakAbove = 0;
    for (auto _ : state) {
        repo.change(staged);
        const std::int64_t before = statusValue("VmRSS:");
        resetPeak();
        const auto start = std::chrono::steady_clock::now();
        discard(manager, staged);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        peakAbove = std::max(peakAbove, static_cast<double>(statusValue("VmHWM:") - before) / 1e6);
        if (!history.canUndo()) state.SkipWithError("no undo entry");
    }
    reportMemory(state, peakAbove);
    state.SetBytesProcessed(state.iterations() * fileSize);
}

void BM_UndoDiscard(benchmark::State& state) {
    const bool staged = state.range(0) != 0;
    auto& repo = repository();
    auto engine = std::make_shared<GitRepository>(repo.root, std::make_shared<ObjectCache>());
    nemora::GitActionHistory history;
    nemora::WorkingTreeManager manager(engine, repo.root, nullptr, &history);
    double peakAbove = 0;
    for (auto _ : state) {
        repo.change(staged);
        discard(manager, staged);
        const std::int64_t before = statusValue("VmRSS:");
        resetPeak();
        const auto start = std::chrono::steady_clock::now();
        nemora::testing::waitForTask(history.undo(unusedContext()), std::chrono::minutes(5));
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        peakAbove = std::max(peakAbove, static_cast<double>(statusValue("VmHWM:") - before) / 1e6);
        // The next round starts from the committed file again.
        bench::git(repo.root, {"reset", "-q", "--hard"});
    }
    reportMemory(state, peakAbove);
    state.SetBytesProcessed(state.iterations() * fileSize);
}

// Arguments: 0 for a change on disk only, 1 for a staged one.
BENCHMARK(BM_GitRestore)->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Discard)->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoDiscard)->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Made before the first timing so that no benchmark pays for it.
    repository();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
