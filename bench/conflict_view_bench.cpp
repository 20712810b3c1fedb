// The conflict editor's panes on a 20,000-line file with 500 conflict
// blocks, loaded from a merge stopped in a scratch repository, on the
// offscreen platform:
//
// - BuildPanes: the two side panes and the output pane made over the loaded
//   file, laid out and painted once (what opening the file costs after the
//   model has loaded it).
// - ToggleAppliedAndPainted: one click on a line of the first hunk (the most
//   rows move after it), adopted by the three tables (the side panes repaint
//   their checkbox and marker cells, the output pane patches the hunk's rows)
//   and each table's visible rows painted. It runs at every click, so it must
//   stay far under a frame (16 ms).
//
// git has no counterpart: this is the editor's own work on a file git has
// already merged (bench/conflict_loader_bench measures the load beside git).
#include "DesignSystem/Tables/ScrollSyncGroup.h"
#include "DesignSystem/Tables/ScrollSyncState.h"
#include "Features/Conflict/Editor/ConflictViewModel.h"
#include "Features/Conflict/View/ConflictCompareView.h"
#include "Features/Conflict/View/ConflictLineTable.h"
#include "Features/Conflict/View/ConflictOutputView.h"
#include "Support/LoadedConflictEditor.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

using namespace nemora;

namespace {

using LoadedEditor = kelvane::bench::LoadedConflictEditor;

LoadedEditor& editor() {
    static LoadedEditor instance;
    return instance;
}

// The three panes as the editor lays them out.
struct Panes {
    ScrollSyncState state;
    ScrollSyncGroup group;
    ConflictCompareView ours;
    ConflictCompareView theirs;
    ConflictOutputView output;
    QImage canvas{600, 400, QImage::Format_ARGB32_Premultiplied};

    explicit Panes(ConflictViewModel& model)
        : ours(ConflictSide::ours, model, state, group),
          theirs(ConflictSide::theirs, model, state, group),
          output(model, state, group) {
        for (QWidget* pane : std::initializer_list<QWidget*>{&ours, &theirs, &output}) {
            pane->resize(600, 400);
            pane->show();
        }
        paint();
    }

    void paint() {
        for (ConflictLineTable* table : {&ours.table(), &theirs.table(), &output.table()}) {
            QPainter painter(&canvas);
            table->viewport()->render(&painter);
        }
    }
};

void BM_BuildPanes(benchmark::State& state) {
    auto& model = *editor().model;
    for (auto _ : state) {
        Panes panes(model);
        benchmark::DoNotOptimize(panes.canvas.bits());
    }
}

// The model's share of a click, without panes: what the tables add is the difference.
void BM_ToggleModelOnly(benchmark::State& state) {
    auto& model = *editor().model;
    const auto click = ConflictToggleAction::line(0, 0, ConflictSide::ours);
    for (auto _ : state) {
        model.dispatch(click);
        benchmark::DoNotOptimize(model.selectionVersion());
    }
}

void BM_ToggleAppliedAndPainted(benchmark::State& state) {
    auto& model = *editor().model;
    Panes panes(model);
    const auto click = ConflictToggleAction::line(0, 0, ConflictSide::ours);
    for (auto _ : state) {
        model.dispatch(click);
        panes.paint();
        benchmark::DoNotOptimize(panes.canvas.bits());
    }
}

}  // namespace

BENCHMARK(BM_BuildPanes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToggleModelOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ToggleAppliedAndPainted)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Merged and loaded before the first timing.
    editor();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
