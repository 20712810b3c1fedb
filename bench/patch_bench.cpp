// Patch generation for one large hunk beside the time git takes to produce
// the diff of the same change, so the ratio shows what writing patches adds.
#include <kelvane/Diffing/GitDiffParser.h>
#include <kelvane/Diffing/PatchGenerator.h>
#include "Support/BenchScratch.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

using namespace kelvane;
namespace fs = std::filesystem;

namespace {

constexpr int hunkLines = 20000;

using bench::git;

void writeFile(const fs::path& path, bool changed) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (int i = 0; i < hunkLines; ++i) {
        out << "    let value" << i << " = compute(" << i << ", " << (changed ? "fresh" : "stale") << ");\n";
    }
}

// A committed file of 20,000 lines, every one of them changed on disk: one
// hunk of 20,000 removed and 20,000 added lines.
struct BenchRepository {
    bench::BenchScratch scratch;
    fs::path root;
    std::string diff;
    DiffHunk hunk;
    WorkingTreeFile file{"big.txt", std::nullopt, GitChangeType::modified()};

    BenchRepository() {
        root = scratch.newRepository("repo");
        writeFile(root / "big.txt", false);
        git(root, {"add", "big.txt"});
        git(root, {"commit", "-q", "-m", "base"});
        writeFile(root / "big.txt", true);
        diff = git(root, {"diff", "--", "big.txt"});
        auto hunks = GitDiffParser().parse(diff);
        if (hunks.size() != 1) throw std::runtime_error("expected one hunk");
        hunk = hunks.front();
    }
};

BenchRepository& repository() {
    static BenchRepository instance;
    return instance;
}

void BM_GitDiffOfTheChange(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(git(repository().root, {"diff", "--", "big.txt"}));
}

void BM_GeneratePatch(benchmark::State& state) {
    PatchGenerator generator;
    const auto& repo = repository();
    for (auto _ : state) benchmark::DoNotOptimize(generator.generatePatch(repo.hunk, repo.file));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(repo.hunk.lines.size()));
}

void BM_GenerateReversePatch(benchmark::State& state) {
    PatchGenerator generator;
    const auto& repo = repository();
    for (auto _ : state) benchmark::DoNotOptimize(generator.generateReversePatch(repo.hunk, repo.file));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(repo.hunk.lines.size()));
}

// The last line of the hunk: line numbers and pairs are worked out over the
// whole hunk.
void BM_GenerateSingleLinePatch(benchmark::State& state) {
    PatchGenerator generator;
    const auto& repo = repository();
    auto last = static_cast<std::int64_t>(repo.hunk.lines.size()) - 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(generator.generateSingleLinePatch(last, repo.hunk, repo.file, std::nullopt, std::nullopt));
    }
}

}  // namespace

BENCHMARK(BM_GitDiffOfTheChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeneratePatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenerateReversePatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenerateSingleLinePatch)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
