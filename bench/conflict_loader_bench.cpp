// Loading one conflicted file for the editor: a merge stopped on a 20,000-line
// file with 500 conflict blocks, beside git's own three stage reads of it
// (`git cat-file blob :1:f`, `:2:f`, `:3:f`, one process each).
//
// - Stage reads: the same three reads through the engine and the conflict
//   manager, the part of a load that is git's work.
// - Load: everything the loader does for the file: HEAD and branch, the three
//   stages, the merge base and both sides' histories, the working file read
//   and parsed off the GUI thread, both sides' changes against the base; and
//   that pool work alone.
//
// Cold is the first call in the process on a new engine (for git: its first
// run); warm repeats it on the same engine.
#include "Core/Domain/Conflict/ConflictParser.h"
#include "Core/Managers/ConflictManager.h"
#include "Core/Services/Analytics/NoopAnalyticsReporter.h"
#include "Features/Conflict/Loading/ConflictFileLoader.h"
#include <kelvane/GitRepository/GitRepository.h>
#include <kelvane/ObjectCache/ObjectCache.h>
#include "Support/ConflictFunctions.h"
#include "Support/GitProcess.h"
#include "Support/StoppedConflictMerge.h"
#include "Support/TaskWait.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

using namespace nemora;
namespace fs = std::filesystem;

namespace {

using kelvane::bench::ConflictFunctions;
using Version = ConflictFunctions::Version;

struct StoppedMerge : kelvane::bench::StoppedConflictMerge {
    void gitStageReads() const {
        for (const char* stage : {":1:", ":2:", ":3:"}) {
            const auto read = kelvane::bench::runGitDirectly({"cat-file", "blob", stage + path}, root);
            if (read.exitCode != 0) throw std::runtime_error("git could not read a stage");
            benchmark::DoNotOptimize(read.output);
        }
    }
};

StoppedMerge& merge() {
    static StoppedMerge instance;
    return instance;
}

// An engine and a conflict manager over the stopped merge, and a loader.
struct Session {
    std::shared_ptr<kelvane::GitRepository> repo =
        std::make_shared<kelvane::GitRepository>(merge().root, std::make_shared<kelvane::ObjectCache>());
    ConflictManager conflicts{repo};
    NoopAnalyticsReporter analytics;
    ConflictFileLoader loader{repo, conflicts, analytics};

    Session() { testing::waitForTask(conflicts.refreshConflictState()); }

    void load(benchmark::State& state) const {
        const auto result = testing::waitForTask(
            loader.load(kelvane::WorkingTreeFile(merge().path, std::nullopt, std::nullopt)), std::chrono::minutes(2));
        if (!result.session() || result.session()->document.hunks.size() != ConflictFunctions::functions) {
            state.SkipWithError("the file did not load with 500 blocks");
        }
    }
    void stageReads() {
        benchmark::DoNotOptimize(testing::waitForTask(conflicts.readConflictStages(merge().path)));
    }
};

// The part of a load that runs on the blocking pool once the stages are in:
// the working file parsed, both sides' changes against the base.
void BM_ParseAndSideChanges(benchmark::State& state) {
    const fs::path working = merge().root / merge().path;
    const std::string base = ConflictFunctions::text(Version::base), ours = ConflictFunctions::text(Version::ours), theirs = ConflictFunctions::text(Version::theirs);
    for (auto _ : state) {
        const auto parsed = ConflictParser::parseAndBuild(working, ours, theirs);
        benchmark::DoNotOptimize(ConflictFileLoader::sideChanges(base, ours, theirs, parsed.document()->hunks, false));
    }
}

void BM_GitThreeStageReadsCold(benchmark::State& state) {
    for (auto _ : state) merge().gitStageReads();
}

void BM_EngineStageReadsCold(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Session session;
        state.ResumeTiming();
        session.stageReads();
    }
}

void BM_LoadCold(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Session session;
        state.ResumeTiming();
        session.load(state);
    }
}

void BM_GitThreeStageReads(benchmark::State& state) {
    for (auto _ : state) merge().gitStageReads();
}

void BM_EngineStageReads(benchmark::State& state) {
    Session session;
    session.stageReads();
    for (auto _ : state) session.stageReads();
}

void BM_Load(benchmark::State& state) {
    Session session;
    session.load(state);
    for (auto _ : state) session.load(state);
}

}  // namespace

// The cold rows come first and run once: the first calls in the process.
BENCHMARK(BM_GitThreeStageReadsCold)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineStageReadsCold)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadCold)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GitThreeStageReads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineStageReads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ParseAndSideChanges)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Made before the first timing so that no benchmark pays for the merge.
    merge();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
