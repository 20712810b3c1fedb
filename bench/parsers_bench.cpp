// The diff parser (with word highlights) and the status parser, each beside
// the time git takes to print the output they read. Inputs are made with real
// git in a temporary folder: a ~10 MB diff and a status of 100,000 paths.
#include <kelvane/Diffing/GitDiffParser.h>
#include <kelvane/WorkingTree/WorkingTreeParser.h>

#include "Support/BenchScratch.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Shared by the run that captures the status text and the run that is timed, so the parser reads
// just what git is measured printing. With -z, paths end in NUL and stay unquoted, which matters
// here because every generated path contains a space.
const std::vector<std::string> statusArguments{"status", "--porcelain=v1", "-z", "-uall", "--find-renames",
                                               "--ignore-submodules=dirty"};

using kelvane::bench::git;

// One scratch area serves both repositories. Their constructors call this, so it is complete
// before either of them is and, as statics are destroyed in reverse order, outlives both.
kelvane::bench::BenchScratch& scratch() {
    static kelvane::bench::BenchScratch instance;
    return instance;
}

// 73 source-like files of 3,000 lines, some lines with accented, CJK or emoji
// text; two lines in every twelve then get a word changed, which makes a diff
// of about 10 MB in 250 hunks per file.
struct DiffRepository {
    fs::path repo;
    std::string output;

    // The order matters: the base text is committed first, then edited on disk and left unstaged,
    // because a plain `git diff` compares the working tree with the index. The fixed seed keeps
    // the input the same from run to run.
    DiffRepository() : repo(scratch().newRepository("diff")) {
        std::mt19937 rng(42);
        const std::vector<std::string> words{"alpha", "beta", "gamma", "delta", "caf\u00e9", "\u6771\u4eac",
                                             "value", "count", "\U0001F600", "index", "na\u00efve", "total"};
        // For i = 12 this gives, say, "    let alpha_12 = compute(beta, 84) + total;". Each line
        // holds "compute" once, the anchor for the later edit.
        auto line = [&](int i) {
            return "    let " + words[rng() % words.size()] + "_" + std::to_string(i) + " = compute(" +
                   words[rng() % words.size()] + ", " + std::to_string(i * 7) + ") + " + words[rng() % words.size()] +
                   ";";
        };
        // Kept in memory so the second pass can edit the same lines without reading the files
        // back.
        std::vector<std::vector<std::string>> files(73);
        for (int f = 0; f < 73; ++f) {
            for (int i = 0; i < 3000; ++i) files[f].push_back(line(i));
            write(f, files[f]);
        }
        git(repo, {"add", "."});
        git(repo, {"commit", "-qm", "base"});
        for (int f = 0; f < 73; ++f) {
            for (int i = 0; i < 3000; ++i) {
                if (i % 12 > 1) continue;
                std::string& text = files[f][static_cast<std::size_t>(i)];
                // 7 is the length of "compute". No entry in `words` equals it, so the line is sure
                // to differ; a line without it would make replace() throw.
                text.replace(text.find("compute"), 7, words[rng() % words.size()]);
            }
            write(f, files[f]);
        }
        output = git(repo, {"diff"});
    }

    // Rewrites the whole file. The stream closes on return, so the text is on disk before the next
    // git command runs.
    void write(int f, const std::vector<std::string>& lines) const {
        std::ofstream out(repo / ("src" + std::to_string(f) + ".txt"), std::ios::binary | std::ios::trunc);
        for (const auto& l : lines) out << l << '\n';
    }
};

// Built on the first call, so a run filtered to other benchmarks never pays for it. Callers fetch
// it before their timing loop to keep the setup out of the result.
DiffRepository& diffRepository() {
    static DiffRepository instance;
    return instance;
}

// 100,000 index entries made without writing files: committed through the
// index, then a third changed in the index and a third removed from it. Every
// working file is missing, so status lists all paths as " D", "MD" or "D ".
struct StatusRepository {
    fs::path repo;
    std::string output;

    StatusRepository() : repo(scratch().newRepository("status")) {
        // -w stores the blob as well as printing its id; the commit below needs the object to
        // exist. The printed id ends in a newline, which pop_back() removes.
        std::string blob = git(repo, {"hash-object", "-w", "--stdin"}, "first\n");
        std::string other = git(repo, {"hash-object", "-w", "--stdin"}, "second\n");
        blob.pop_back();
        other.pop_back();
        std::string all, changes;
        for (int i = 0; i < 100000; ++i) {
            // A thousand paths per directory: i = 2500 gives "dir2/file 2500.txt".
            std::string path = "dir" + std::to_string(i / 1000) + "/file " + std::to_string(i) + ".txt";
            all += "100644 " + blob + "\t" + path + "\n";
            // The remainder picks the outcome: 0 leaves the entry as committed (" D"), 1 points it
            // at the other blob ("MD"), 2 removes it ("D ").
            if (i % 3 == 1) changes += "100644 " + other + "\t" + path + "\n";
            // Mode 0 tells update-index to drop the path.
            if (i % 3 == 2) changes += "0 0000000000000000000000000000000000000000\t" + path + "\n";
        }
        git(repo, {"update-index", "--index-info"}, all);
        git(repo, {"commit", "-qm", "base"});
        // Must follow the commit, since the staged column of status compares the index with HEAD.
        git(repo, {"update-index", "--index-info"}, changes);
        output = git(repo, statusArguments);
    }
};

StatusRepository& statusRepository() {
    static StatusRepository instance;
    return instance;
}

void BM_GitPrintsDiff(benchmark::State& state) {
    auto& input = diffRepository();
    for (auto _ : state) benchmark::DoNotOptimize(git(input.repo, {"diff"}));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.output.size()));
    state.counters["bytes"] = static_cast<double>(input.output.size());
}

void BM_ParseDiffWithHighlights(benchmark::State& state) {
    auto& input = diffRepository();
    kelvane::GitDiffParser parser;
    std::size_t hunks = 0;
    for (auto _ : state) {
        auto result = parser.parse(input.output);
        hunks = result.size();
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.output.size()));
    state.counters["hunks"] = static_cast<double>(hunks);
}

void BM_GitPrintsStatus(benchmark::State& state) {
    auto& input = statusRepository();
    for (auto _ : state) benchmark::DoNotOptimize(git(input.repo, statusArguments));
    state.counters["bytes"] = static_cast<double>(input.output.size());
}

void BM_ParseStatus(benchmark::State& state) {
    auto& input = statusRepository();
    kelvane::WorkingTreeParser parser;
    std::size_t files = 0;
    for (auto _ : state) {
        auto status = parser.parseStatusOutput(input.output);
        files = status.files().size();
        benchmark::DoNotOptimize(status);
    }
    state.counters["paths"] = static_cast<double>(files);
}

// Pathological hunks made without git: many pairs in one hunk, and one pair
// of 100 KB lines, related (one word changed) or unrelated.
std::string hugeHunk(int pairs) {
    std::string text = "@@ -1," + std::to_string(pairs) + " +1," + std::to_string(pairs) + " @@\n";
    for (int i = 0; i < pairs; ++i) {
        text += "-    item(" + std::to_string(i) + ", old_name, \"text\");\n";
        text += "+    item(" + std::to_string(i) + ", new_name, \"text\");\n";
    }
    return text;
}

// Both lines draw from one generator, so a second randomLine() call continues the sequence and
// gives different text. A line stops at the first token that reaches 100,000 bytes, so it may run
// a few bytes over.
std::string longLines(bool related) {
    std::mt19937 rng(5);
    auto randomLine = [&] {
        std::string line;
        while (line.size() < 100000) {
            line += 'w';
            line += std::to_string(rng() % 5000);
            line += rng() % 3 ? " " : ", ";
        }
        return line;
    };
    std::string oldLine = randomLine();
    std::string newLine = related ? oldLine : randomLine();
    // Swaps six bytes at the midpoint for seven, leaving a long common prefix and suffix around
    // the change.
    if (related) newLine.replace(newLine.size() / 2, 6, "CHANGED");
    return "@@ -1 +1 @@\n-" + oldLine + "\n+" + newLine + "\n";
}

void BM_ParseHunkOf20000Lines(benchmark::State& state) {
    std::string text = hugeHunk(10000);
    kelvane::GitDiffParser parser;
    for (auto _ : state) benchmark::DoNotOptimize(parser.parse(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_ParseLinePairOf100KB(benchmark::State& state) {
    std::string text = longLines(state.range(0) != 0);
    kelvane::GitDiffParser parser;
    for (auto _ : state) benchmark::DoNotOptimize(parser.parse(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.SetLabel(state.range(0) ? "one word changed" : "unrelated lines");
}

}  // namespace

// Wall-clock time, because git works in a child process whose processor time the default measure
// would not count. The parsers run in this process and keep that default.
BENCHMARK(BM_GitPrintsDiff)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ParseDiffWithHighlights)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GitPrintsStatus)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ParseStatus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseHunkOf20000Lines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseLinePairOf100KB)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
