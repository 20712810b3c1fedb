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
#include "Support/BenchScratch.h"
#include "Support/GitProcess.h"
#include "Support/TaskWait.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

using namespace nemora;
namespace fs = std::filesystem;

namespace {

constexpr int functions = 500;
constexpr int linesPerFunction = 40;  // 20,000 lines in all
constexpr int changedLine = 10;

enum class Version { base, ours, theirs };

// Each side changes line 10 of every function its own way: 500 blocks.
std::string fileText(Version version) {
    std::string text;
    for (int f = 0; f < functions; ++f) {
        const std::string id = std::to_string(f);
        text += "int function" + id + "(int value) {\n    int result = value;\n";
        for (int k = 2; k < linesPerFunction - 3; ++k) {
            if (k != changedLine || version == Version::base) {
                text += "    result = step(result, " + id + ", " + std::to_string(k) + ");\n";
            } else if (version == Version::ours) {
                text += "    result = ours(result, " + id + ");\n";
            } else {
                text += "    result = theirs(result, " + id + ");\n";
            }
        }
        text += "    return result;\n}\n\n";
    }
    return text;
}

struct StoppedMerge {
    kelvane::bench::BenchScratch scratch;
    fs::path root;
    const std::string path = "functions.c";

    StoppedMerge() {
        using kelvane::bench::git;
        root = scratch.newRepository("repo");
        const auto commit = [&](Version version, const std::string& message) {
            std::ofstream(root / path, std::ios::binary) << fileText(version);
            git(root, {"add", "--", path});
            git(root, {"commit", "-q", "-m", message});
        };
        commit(Version::base, "base");
        git(root, {"checkout", "-q", "-b", "feature"});
        commit(Version::theirs, "theirs");
        git(root, {"checkout", "-q", "main"});
        commit(Version::ours, "ours");
        const auto merge = kelvane::bench::runGitDirectly({"merge", "feature"}, root);
        if (merge.exitCode == 0 || git(root, {"ls-files", "-u"}).empty()) {
            throw std::runtime_error("the merge did not stop on the conflict");
        }
    }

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
        if (!result.session() || result.session()->document.hunks.size() != functions) {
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
    const std::string base = fileText(Version::base), ours = fileText(Version::ours), theirs = fileText(Version::theirs);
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
