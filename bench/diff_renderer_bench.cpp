// The diff renderer on a parsed diff of 20,000 lines with word highlights,
// beside the time git takes to print that diff. Cold: the text cache holds
// none of the diff's lines; warm: the same diff was rendered just before.
// A diff of 4,000 lines shows the warm case when all its texts fit the cache.
#include <kelvane/Diffing/GitDiffParser.h>
#include "Features/Diff/DiffRenderer.h"
#include "Features/Diff/DiffTextCache.h"

#include "Support/BenchScratch.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using kelvane::bench::git;

// Built on first use and kept until the program exits, so the repositories made in it stay on disk
// across all the benchmarks.
kelvane::bench::BenchScratch& scratch() {
    static kelvane::bench::BenchScratch instance;
    return instance;
}

// Groups of five changed lines (one word each) between ten unchanged ones:
// one hunk of 3 + 5 + 5 + 3 lines per group; 1,250 groups make 20,000 lines.
struct RenderInput {
    fs::path repo;
    std::vector<kelvane::DiffHunk> hunks;
    // Hunks of the same shape with different texts; the cold benchmark renders them untimed before
    // each measured run.
    std::vector<kelvane::DiffHunk> otherHunks;
    std::size_t lines = 0;

    explicit RenderInput(int groups) : repo(scratch().newRepository("render" + std::to_string(groups))) {
        const std::vector<std::string> words{"alpha", "beta", "gamma", "delta", "caf\u00e9", "\u6771\u4eac"};
        auto text = [&](int i, const std::string& word) {
            return "    result_" + std::to_string(i) + " = compute(" + word + ", " + std::to_string(i * 7) +
                   ") + offset;";
        };
        std::vector<std::string> before;
        std::vector<std::string> after;
        for (int group = 0; group < groups; ++group) {
            for (int i = 0; i < 15; ++i) {
                // With six words and n running through the whole file, a changed line moves on by
                // one word. In group 1 with i = 0, n is 15: words[3] "delta" becomes words[4],
                // while the name result_15 and the product 105 stay the same, so only that word
                // differs.
                const int n = group * 15 + i;
                before.push_back(text(n, words[static_cast<std::size_t>(n) % words.size()]));
                after.push_back(i < 5 ? text(n, words[static_cast<std::size_t>(n + 1) % words.size()]) : before.back());
            }
        }
        // The order matters: the first version is committed, then the second overwrites it and
        // stays unstaged, since a plain `git diff` compares the working file with the index. The
        // git benchmark prints the same diff later, so the file must stay as it is left here.
        write(before);
        git(repo, {"add", "."});
        git(repo, {"commit", "-qm", "base"});
        write(after);

        kelvane::GitDiffParser parser;
        hunks = parser.parse(git(repo, {"diff"}));
        // Counted from the parse: the first group starts at the top of the file and has no context
        // before it, so its hunk is three lines shorter than the others.
        for (const auto& hunk : hunks) lines += hunk.lines.size();

        // Other lines, more than the cache holds, to push this diff out of it.
        while (otherHunks.size() * 16 <= nemora::DiffTextCache::sharedLimit || otherHunks.size() < hunks.size()) {
            // Taken once per pass over the hunks, so each pass has its own texts: with 1,250 hunks
            // the first pass appends "other 0" and the second "other 1250".
            const std::string suffix = " // other " + std::to_string(otherHunks.size());
            // A copy, so `hunks` keeps its texts and the copy can be moved from below.
            for (auto hunk : hunks) {
                for (auto& line : hunk.lines) {
                    std::vector<kelvane::Segment> segments = line.segments;
                    for (auto& segment : segments) segment.text += suffix;
                    line.segments = segments;
                }
                otherHunks.push_back(std::move(hunk));
            }
        }
    }

    // The newline after the last line keeps git's "No newline at end of file" marker out of the
    // diff. The stream closes on return, so the file is complete before git reads it.
    void write(const std::vector<std::string>& lines) const {
        std::ofstream out(repo / "source.txt", std::ios::binary | std::ios::trunc);
        for (const auto& l : lines) out << l << '\n';
    }
};

// The library may call a benchmark function several times to settle its iteration count; each size
// is built only once, outside the timed loops.
RenderInput& input(int groups) {
    static std::map<int, std::unique_ptr<RenderInput>> inputs;
    auto& slot = inputs[groups];
    if (!slot) slot = std::make_unique<RenderInput>(groups);
    return *slot;
}

// How many unified rows of `now` reuse the text object of `before`.
double sharedTextFraction(const std::vector<nemora::HunkRenderModel>& before,
                          const std::vector<nemora::HunkRenderModel>& now) {
    // Expects both models to come from the same hunks, as row i is looked up in `before`
    // unchecked. An empty `before`, as on the first cold iteration, leaves total at 0 and gives 0.
    std::size_t shared = 0, total = 0;
    for (std::size_t h = 0; h < now.size() && h < before.size(); ++h) {
        for (std::size_t i = 0; i < now[h].unifiedDiffLines.size(); ++i, ++total) {
            if (now[h].unifiedDiffLines[i].text == before[h].unifiedDiffLines[i].text) ++shared;
        }
    }
    return total ? static_cast<double>(shared) / static_cast<double>(total) : 0;
}

void BM_GitPrintsDiff(benchmark::State& state) {
    auto& data = input(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(git(data.repo, {"diff"}));
    state.counters["lines"] = static_cast<double>(data.lines);
}

void BM_RenderColdCache(benchmark::State& state) {
    auto& data = input(static_cast<int>(state.range(0)));
    std::vector<nemora::HunkRenderModel> previous;
    double shared = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Fills the cache with the other texts while the clock is stopped. It has to come before
        // every measured render, as the one before left this diff's lines in the cache.
        benchmark::DoNotOptimize(nemora::DiffRenderer::buildRenderModels(data.otherHunks));
        state.ResumeTiming();
        auto models = nemora::DiffRenderer::buildRenderModels(data.hunks);
        state.PauseTiming();
        // Shows whether the run was really cold: a value well above 0 means texts outlived the
        // other hunks. Only the last iteration's value is reported.
        shared = sharedTextFraction(previous, models);
        // Frees the models of the round before while the clock is stopped.
        previous = std::move(models);
        state.ResumeTiming();
    }
    state.counters["lines"] = static_cast<double>(data.lines);
    state.counters["hunks"] = static_cast<double>(data.hunks.size());
    state.counters["shared_texts"] = shared;
}

void BM_RenderWarmCache(benchmark::State& state) {
    auto& data = input(static_cast<int>(state.range(0)));
    // This untimed render warms the cache and gives the first iteration something to compare with.
    auto previous = nemora::DiffRenderer::buildRenderModels(data.hunks);
    double shared = 0;
    for (auto _ : state) {
        auto models = nemora::DiffRenderer::buildRenderModels(data.hunks);
        state.PauseTiming();
        shared = sharedTextFraction(previous, models);
        previous = std::move(models);
        state.ResumeTiming();
    }
    state.counters["lines"] = static_cast<double>(data.lines);
    // Reported beside `lines` to show whether the diff can fit the cache.
    state.counters["cache_limit"] = static_cast<double>(nemora::DiffTextCache::sharedLimit);
    state.counters["shared_texts"] = shared;
}

}  // namespace

// Real time, because git works in a child process whose processor time is not in this process's
// own. The arguments are groups: 250 × 16 gives the 4,000-line diff.
BENCHMARK(BM_GitPrintsDiff)->Arg(1250)->Arg(250)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_RenderColdCache)->Arg(1250)->Arg(250)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderWarmCache)->Arg(1250)->Arg(250)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
