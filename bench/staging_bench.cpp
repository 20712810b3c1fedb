// Staging one line of a 10,000-line file through the engine, beside the
// "git apply" run that does the actual work, so the ratio shows what the
// engine's checks (index listing, a fresh diff of the file) add. Cold: a new
// repository object each time, nothing cached; warm: one object reused.
#include <kelvane/Diffing/PatchGenerator.h>
#include <kelvane/GitRepository/GitRepository.h>
#include <kelvane/ObjectCache/ObjectCache.h>
#include "Support/BenchScratch.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

using namespace kelvane;
namespace fs = std::filesystem;

namespace {

constexpr int fileLines = 10000;
// Counted from zero, so it is the 5,001st line of the file.
constexpr int changedLine = 5000;

using bench::git;

// The two versions differ in one word of one line: compute(5000, stale) becomes compute(5000,
// fresh). The number in each line makes it unique, so a diff cannot match it with another. Binary
// mode keeps the line ends as written.
void writeFile(const fs::path& path, bool changed) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (int i = 0; i < fileLines; ++i) {
        out << "    let value" << i << " = compute(" << i << ", "
            << (changed && i == changedLine ? "fresh" : "stale") << ");\n";
    }
}

// A committed 10,000-line file with one line changed on disk.
struct BenchRepository {
    bench::BenchScratch scratch;
    fs::path root;
    WorkingTreeFile file{"big.txt", std::nullopt, GitChangeType::modified()};
    DiffHunk hunk;
    std::int64_t lineIndex = -1;
    std::string patch;

    BenchRepository() {
        root = scratch.newRepository("repo");
        writeFile(root / "big.txt", false);
        git(root, {"add", "big.txt"});
        git(root, {"commit", "-q", "-m", "base"});
        writeFile(root / "big.txt", true);
        // This engine and its cache end with the constructor, so the benchmarks inherit nothing
        // from the diff made here.
        GitRepository repo(root, std::make_shared<ObjectCache>());
        auto hunks = repo.getUnstagedDiff(file);
        if (hunks.size() != 1) throw std::runtime_error("expected one hunk");
        hunk = hunks.front();
        // The index is a position within the hunk's lines, removed and context lines included, not
        // a line number in the file. It is what stageLine() is given later.
        for (std::size_t i = 0; i < hunk.lines.size(); ++i) {
            if (hunk.lines[i].type == DiffLine::LineType::added) lineIndex = static_cast<std::int64_t>(i);
        }
        // Made once, ahead of the timings, so the git apply benchmark measures git alone.
        patch = PatchGenerator().generateSingleLinePatch(lineIndex, hunk, file, std::nullopt, std::nullopt);
    }

    // Puts the index entry back to the committed version and leaves the changed file on disk, so
    // the same line can be staged again in the next round.
    void resetIndex() const { git(root, {"reset", "-q", "--", "big.txt"}); }
};

BenchRepository& repository() {
    static BenchRepository instance;
    return instance;
}

void BM_GitApplyOfTheLineAlone(benchmark::State& state) {
    const auto& repo = repository();
    for (auto _ : state) {
        // The patch goes in on standard input, which the lone dash stands for. --cached changes
        // the index only, and --unidiff-zero makes git accept hunks without context lines.
        git(repo.root, {"apply", "--cached", "--unidiff-zero", "--whitespace=nowarn", "-"}, repo.patch);
        state.PauseTiming();
        repo.resetIndex();
        state.ResumeTiming();
    }
}

void BM_StageLineWarm(benchmark::State& state) {
    const auto& repo = repository();
    // Built outside the loop, so what the engine keeps from one round is there for the next; only
    // the first round starts with an empty cache.
    GitRepository engine(repo.root, std::make_shared<ObjectCache>());
    for (auto _ : state) {
        engine.stageLine(repo.lineIndex, std::nullopt, std::nullopt, repo.hunk, repo.file);
        state.PauseTiming();
        repo.resetIndex();
        state.ResumeTiming();
    }
}

void BM_StageLineCold(benchmark::State& state) {
    const auto& repo = repository();
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<GitRepository>(repo.root, std::make_shared<ObjectCache>());
        state.ResumeTiming();
        engine->stageLine(repo.lineIndex, std::nullopt, std::nullopt, repo.hunk, repo.file);
        state.PauseTiming();
        // Destroyed by hand while the clock is stopped. A plain local object would be destroyed at
        // the end of the round, after timing has resumed.
        engine.reset();
        repo.resetIndex();
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_GitApplyOfTheLineAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageLineWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageLineCold)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
