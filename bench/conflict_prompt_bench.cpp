// What the conflict resolver computes before it sends a request, on a
// 20,000-line file with 500 conflict blocks, beside git's own time for the
// nearest work it does: `git diff --no-index` between the same base and side
// texts.
//
// - Side change: the loader's call (3 context lines, 8000 characters, the
//   side's blocks as placeholders), and the whole diff without blocks or cap,
//   which is the output git produces.
// - Prompt: the per-block context, the file skeleton and the prompt text of
//   all 500 blocks, as the single-file flow builds them.
//
// Cold is the first call in the process (for git: the first run after the
// files were written); warm repeats it.
#include "Core/Domain/Conflict/ConflictParser.h"
#include "Features/Conflict/Prompt/ConflictDocumentContext.h"
#include "Features/Conflict/Prompt/ConflictPromptBuilder.h"
#include "Features/Conflict/Prompt/SideChangeDescription.h"
#include "Support/BenchScratch.h"
#include "Support/ConflictFunctions.h"
#include "Support/GitProcess.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>

using namespace nemora;
namespace fs = std::filesystem;

namespace {

using kelvane::bench::ConflictFunctions;
using Version = ConflictFunctions::Version;

constexpr int oursOnlyLine = 25;

// Every function conflicts at one line (ours writes two there); every third
// one also has a change of ours alone further down, which the side change
// shows as a plain hunk.
std::string blockLine(Version version, int function, int line, const std::string& baseLine) {
    const std::string id = std::to_string(function);
    if (line == ConflictFunctions::changedLine && version == Version::ours) {
        return "    result = ours(result, " + id + ");\n    result = more(result);\n";
    }
    if (line == ConflictFunctions::changedLine && version == Version::theirs) {
        return "    result = theirs(result, " + id + ");\n";
    }
    if (line == oursOnlyLine && version == Version::ours && function % 3 == 0) return "    result = tidy(result);\n";
    return baseLine;
}

std::string fileText(Version version) { return ConflictFunctions::text(version, blockLine); }

struct ConflictedFile {
    kelvane::bench::BenchScratch scratch;
    fs::path folder;
    std::string baseText, oursText;
    ParsedConflictDocument document;
    std::vector<SideChangeDescription::Block> oursBlocks;

    ConflictedFile() {
        folder = scratch.root() / "merge";
        fs::create_directories(folder);
        baseText = fileText(Version::base);
        oursText = fileText(Version::ours);
        std::ofstream(folder / "base.c", std::ios::binary) << baseText;
        std::ofstream(folder / "ours.c", std::ios::binary) << oursText;
        std::ofstream(folder / "theirs.c", std::ios::binary) << fileText(Version::theirs);
        const auto merged =
            kelvane::bench::runGitDirectly({"merge-file", "-p", "--diff3", "ours.c", "base.c", "theirs.c"}, folder);
        auto parsed = ConflictParser::parseText(merged.output, oursText, fileText(Version::theirs));
        if (!parsed.document() || parsed.document()->hunks.size() != ConflictFunctions::functions) {
            throw std::runtime_error("expected 500 blocks in the merged file");
        }
        document = *parsed.document();
        for (const auto& hunk : document.hunks) oursBlocks.push_back({hunk.id + 1, hunk.oursLineRange});
    }

    kelvane::bench::GitProcessResult gitDiff() const {
        // Exit code 1: the texts differ.
        return kelvane::bench::runGitDirectly({"diff", "--no-index", "--no-color", "-U3", "base.c", "ours.c"}, folder);
    }

    void touchFiles() const {
        const auto now = fs::file_time_type::clock::now();
        fs::last_write_time(folder / "base.c", now);
        fs::last_write_time(folder / "ours.c", now);
    }
};

ConflictedFile& conflicted() {
    static ConflictedFile instance;
    return instance;
}

std::optional<std::string> sideChange(const ConflictedFile& file) {
    return SideChangeDescription::render(file.baseText, file.oursText, 3, 8000, file.oursBlocks);
}

std::optional<std::string> wholeSideChange(const ConflictedFile& file) {
    return SideChangeDescription::render(file.baseText, file.oursText, 3, std::numeric_limits<std::size_t>::max(), {});
}

std::string prompt(const ConflictedFile& file) {
    ConflictPromptInput input;
    input.hunks = file.document.hunks;
    input.oursBranch = "main";
    input.theirsBranch = "topic";
    input.filePath = "src/functions.c";
    input.operation = kelvane::ConflictOperation::merge;
    input.hunkContext = ConflictDocumentContext::hunkContext(file.document, 6);
    input.fileSkeleton = ConflictDocumentContext::fileSkeleton(file.document, 800, 16000, 40);
    return ConflictPromptBuilder::buildPrompt(input);
}

void BM_SideChangeCold(benchmark::State& state) {
    const auto& file = conflicted();
    for (auto _ : state) benchmark::DoNotOptimize(sideChange(file));
}

void BM_PromptOf500BlocksCold(benchmark::State& state) {
    const auto& file = conflicted();
    for (auto _ : state) benchmark::DoNotOptimize(prompt(file));
}

void BM_GitDiffNoIndexCold(benchmark::State& state) {
    const auto& file = conflicted();
    for (auto _ : state) {
        state.PauseTiming();
        file.touchFiles();
        state.ResumeTiming();
        benchmark::DoNotOptimize(file.gitDiff());
    }
}

void BM_GitDiffNoIndex(benchmark::State& state) {
    const auto& file = conflicted();
    for (auto _ : state) benchmark::DoNotOptimize(file.gitDiff());
}

void BM_SideChange(benchmark::State& state) {
    const auto& file = conflicted();
    for (auto _ : state) benchmark::DoNotOptimize(sideChange(file));
}

// The whole diff, as git prints it: no placeholders, no cap.
void BM_SideChangeWhole(benchmark::State& state) {
    const auto& file = conflicted();
    for (auto _ : state) benchmark::DoNotOptimize(wholeSideChange(file));
}

void BM_PromptOf500Blocks(benchmark::State& state) {
    const auto& file = conflicted();
    for (auto _ : state) benchmark::DoNotOptimize(prompt(file));
}

}  // namespace

// The cold rows come first and run once: the first calls in the process.
BENCHMARK(BM_SideChangeCold)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PromptOf500BlocksCold)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GitDiffNoIndexCold)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GitDiffNoIndex)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SideChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SideChangeWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PromptOf500Blocks)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // The files and the parsed document are made before anything is timed.
    conflicted();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
