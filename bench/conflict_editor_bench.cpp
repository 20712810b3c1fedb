// The conflict editor's model on a 20,000-line file with 500 conflict blocks,
// loaded from a merge stopped in a scratch repository:
//
// - Toggle: one click on a line of the first hunk (the most rows move after
//   it): the choice, the patch of that hunk's rows in the three panes and the
//   derived state (can save, both sides' flags, the selection version). It
//   runs on the GUI thread at every click, so it must stay far under a frame
//   (16 ms).
// - SetAll: one side chosen in every hunk, then cleared again: every pane
//   rebuilt.
//
// git has no counterpart for either: they are the editor's own work on a file
// git has already merged (bench/conflict_loader_bench measures the load beside
// git's stage reads).
#include "Features/Conflict/Editor/ConflictViewModel.h"
#include "Support/LoadedConflictEditor.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>

using namespace nemora;

namespace {

using LoadedEditor = kelvane::bench::LoadedConflictEditor;

LoadedEditor& editor() {
    static LoadedEditor instance;
    return instance;
}

void BM_Toggle(benchmark::State& state) {
    auto& model = *editor().model;
    const auto click = ConflictToggleAction::line(0, 0, ConflictSide::ours);
    for (auto _ : state) {
        model.dispatch(click);
        benchmark::DoNotOptimize(model.selectionVersion());
    }
}

void BM_SetAll(benchmark::State& state) {
    auto& model = *editor().model;
    bool selected = true;
    for (auto _ : state) {
        model.setAll(ConflictSide::theirs, selected);
        selected = !selected;
        benchmark::DoNotOptimize(model.canSave());
    }
}

}  // namespace

BENCHMARK(BM_Toggle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetAll)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Merged and loaded before the first timing.
    editor();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
