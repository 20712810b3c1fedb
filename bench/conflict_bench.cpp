// The conflict editor's engine on a 20,000-line file with 500 conflict blocks,
// beside the time git's own three-way merge takes to produce that file
// (`git merge-file -p --diff3`). Parsing should stay in the range of git's
// merge; a click (one per-hunk update) must cost far less than a frame.
//
// A quarter of the blocks open their ours section with "}" and the next
// quarter with a blank line: both occur hundreds of times in the file, so
// every one of their candidate places is scored. A fifth of the blocks have
// an empty theirs section, which is placed by its context alone.
#include "Core/Domain/Conflict/ConflictParser.h"
#include "Features/Conflict/Projection/ConflictProjection.h"
#include "Support/BenchScratch.h"
#include "Support/ConflictFunctions.h"
#include "Support/GitProcess.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

using namespace nemora;
namespace fs = std::filesystem;

namespace {

using kelvane::bench::ConflictFunctions;
using Version = ConflictFunctions::Version;

// Ours writes two lines, after "}" and a blank line in the first quarter and
// after a blank line in the second; theirs writes nothing in every fifth.
std::string blockLine(Version version, int function, int line, const std::string& baseLine) {
    if (line != ConflictFunctions::changedLine || version == Version::base) return baseLine;
    const std::string id = std::to_string(function);
    if (version == Version::theirs) return function % 5 != 0 ? "    result = theirs(result, " + id + ");\n" : "";
    std::string lines;
    if (function % 4 == 0) lines += "}\n\n";
    if (function % 4 == 1) lines += "\n";
    return lines + "    result = ours(result, " + id + ");\n    result = more(result);\n";
}

std::string fileText(Version version) { return ConflictFunctions::text(version, blockLine); }

struct ConflictedFile {
    kelvane::bench::BenchScratch scratch;
    fs::path folder;
    fs::path working;
    std::string oursText, theirsText;
    ParsedConflictDocument document;

    ConflictedFile() {
        folder = scratch.root() / "merge";
        fs::create_directories(folder);
        oursText = fileText(Version::ours);
        theirsText = fileText(Version::theirs);
        std::ofstream(folder / "base.c", std::ios::binary) << fileText(Version::base);
        std::ofstream(folder / "ours.c", std::ios::binary) << oursText;
        std::ofstream(folder / "theirs.c", std::ios::binary) << theirsText;
        const auto merged = mergeFile();
        // git's exit code is the number of conflicts, at most 127.
        if (merged.exitCode <= 0) throw std::runtime_error("git merge-file found no conflict");
        working = folder / "working.c";
        std::ofstream(working, std::ios::binary) << merged.output;
        auto parsed = ConflictParser::parseAndBuild(working, oursText, theirsText);
        if (!parsed.document() || parsed.document()->hunks.size() != ConflictFunctions::functions) {
            throw std::runtime_error("expected 500 blocks in the merged file");
        }
        document = *parsed.document();
    }

    kelvane::bench::GitProcessResult mergeFile() const {
        return kelvane::bench::runGitDirectly({"merge-file", "-p", "--diff3", "ours.c", "base.c", "theirs.c"}, folder);
    }
};

ConflictedFile& conflicted() {
    static ConflictedFile instance;
    return instance;
}

void BM_GitMergeFileDiff3(benchmark::State& state) {
    const auto& file = conflicted();
    for (auto _ : state) benchmark::DoNotOptimize(file.mergeFile());
}

// Reading the working file, parsing it and placing every block.
void BM_ParseAndBuild(benchmark::State& state) {
    const auto& file = conflicted();
    for (auto _ : state) benchmark::DoNotOptimize(ConflictParser::parseAndBuild(file.working, file.oursText, file.theirsText));
}

void BM_FullProjection(benchmark::State& state) {
    const auto& file = conflicted();
    const ConflictSelection selection(file.document);
    for (auto _ : state) benchmark::DoNotOptimize(ConflictProjection(file.document, selection));
}

// One click on the first hunk (the most rows move after it): the selection
// change and the patch of all three panes, ticking and unticking in turn.
void BM_ClickOneLine(benchmark::State& state) {
    const auto& file = conflicted();
    ConflictSelection selection(file.document);
    ConflictProjection projection(file.document, selection);
    const auto click = ConflictToggleAction::line(0, 0, ConflictSide::ours);
    for (auto _ : state) {
        selection.apply(click, file.document);
        projection.update(0, file.document, selection);
        benchmark::DoNotOptimize(projection.panes.output.rowChange);
    }
}

// The text to save once every hunk has its theirs side.
void BM_ResolvedContent(benchmark::State& state) {
    const auto& file = conflicted();
    ConflictSelection selection(file.document);
    selection.setAll(ConflictSide::theirs, true, file.document);
    for (auto _ : state) benchmark::DoNotOptimize(selection.resolvedContent(file.document));
}

}  // namespace

BENCHMARK(BM_GitMergeFileDiff3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ParseAndBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullProjection)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClickOneLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResolvedContent)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
