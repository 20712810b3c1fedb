// The diff pane's table on a 20,000-line diff on the offscreen platform,
// beside the time git takes to print that diff: building the table's rows
// from the rendered hunks (a new file: model reset, row heights and spans;
// the same file again: no reset), and painting successive viewports from top
// to bottom with the header widgets laid over the rows in view. A viewport
// must paint far under a frame (16.7 ms at 60 Hz).
//
// Cold and warm for git: cold runs after the file's timestamp changed, so git
// must read it again rather than trust the index; warm repeats the same run.
#include "DesignSystem/Tables/HoverTableView.h"
#include <kelvane/Diffing/GitDiffParser.h>
#include "Features/Diff/DiffRenderer.h"
#include "Features/Diff/SectionedDiffTableView.h"
#include "Support/BenchScratch.h"

#include <QApplication>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;
using namespace nemora;

namespace {

// Seven changed lines between ten unchanged ones, far enough apart to make
// one hunk each (3 + 7 removed + 7 added + 3): 1,000 hunks, 20,000 lines.
constexpr int groups = 1000;

std::string lineOf(int i, bool changed) {
    std::string line = (i % 4 == 0 ? "\t" : "    ") + std::string("value_") + std::to_string(i) + " = compute(" +
                       std::to_string(i * 7) + ", \"item\");";
    if (i % 97 == 0) line += " // " + std::string(120, 'x');
    if (changed) line += " // changed";
    return line;
}

struct BenchDiff {
    kelvane::bench::BenchScratch scratch;
    fs::path root = scratch.newRepository("repo");
    fs::path file = root / "big.txt";
    std::vector<HunkRenderModel> models;
    std::size_t lines = 0;

    BenchDiff() {
        write(false);
        kelvane::bench::git(root, {"add", "big.txt"});
        kelvane::bench::git(root, {"commit", "-q", "-m", "base"});
        write(true);
        const auto hunks = kelvane::GitDiffParser().parse(runDiff());
        for (const auto& hunk : hunks) lines += hunk.lines.size();
        models = DiffRenderer::buildRenderModels(hunks);
    }

    void write(bool changed) const {
        std::ofstream out(file);
        for (int group = 0; group < groups; ++group) {
            for (int i = 0; i < 17; ++i) out << lineOf(group * 17 + i, changed && i >= 5 && i < 12) << '\n';
        }
    }

    std::string runDiff() const { return kelvane::bench::git(root, {"diff", "--no-color", "--", "big.txt"}); }
};

BenchDiff* benchDiff = nullptr;

GitFile fileNamed(const std::string& path) {
    return GitFile::unstaged(kelvane::WorkingTreeFile(path, std::nullopt, kelvane::GitChangeType::modified()));
}

// The unified pane in a window of its own, 900 × 700.
struct Pane {
    Pane() {
        view.resize(900, 700);
        view.show();
        QCoreApplication::processEvents();
    }

    void show(const std::string& path) {
        SectionedDiffTableView::Inputs inputs;
        inputs.hunkModels = benchDiff->models;
        inputs.selectedFile = fileNamed(path);
        inputs.lineAction = [](const DiffLineModel&, const kelvane::DiffHunk&) {};
        view.update(std::move(inputs));
    }

    SectionedDiffTableView view{SectionedDiffTablePane::unified, nullptr, true, nullptr};
};

void BM_GitDiff(benchmark::State& state) {
    const bool cold = state.range(0) != 0;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            fs::last_write_time(benchDiff->file, fs::file_time_type::clock::now());
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(benchDiff->runDiff());
    }
}

// Another file each time: every row is new, the model resets.
void BM_BuildRowsNewFile(benchmark::State& state) {
    Pane pane;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        pane.show("empty.txt");
        pane.view.update({});
        state.ResumeTiming();
        pane.show("file" + std::to_string(n++ % 2) + ".txt");
    }
    state.counters["rows"] = pane.view.coordinator().rowCount();
    state.counters["lines"] = static_cast<double>(benchDiff->lines);
}

// The same diff again (a reload): rows compared, no reset.
void BM_BuildRowsSameFile(benchmark::State& state) {
    Pane pane;
    pane.show("a.txt");
    for (auto _ : state) pane.show("a.txt");
    state.counters["rows"] = pane.view.coordinator().rowCount();
}

// 200 scroll steps of `range(0)` rows from the top, each painted before the
// next; back to the top at the end.
void BM_ScrollAndPaint(benchmark::State& state) {
    constexpr int steps = 200;
    Pane pane;
    pane.show("a.txt");
    QCoreApplication::processEvents();
    HoverTableView& table = pane.view.table();
    QScrollBar& bar = *table.verticalScrollBar();
    const int step = static_cast<int>(state.range(0)) * table.rowHeight();
    int position = 0;
    for (auto _ : state) {
        for (int i = 0; i < steps; ++i) {
            position = position + step > bar.maximum() ? 0 : position + step;
            bar.setValue(position);
            table.viewport()->repaint();
        }
    }
    state.counters["per_step"] = benchmark::Counter(static_cast<double>(state.iterations() * steps),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_GitDiff)->ArgName("cold")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BuildRowsNewFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BuildRowsSameFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScrollAndPaint)->ArgName("rows_per_step")->Arg(3)->Arg(43)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The diff is made and rendered before any timing starts.
    BenchDiff diff;
    benchDiff = &diff;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    benchDiff = nullptr;
    return 0;
}
