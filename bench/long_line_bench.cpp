// One changed line of 1,000,000 characters (a minified file) beside one of
// 100, painted offscreen into an image: the diff pane (word highlights on
// the long line) and a conflict pane (the table, model and delegate the
// conflict editor shows), scrolled to the start, the middle and the end of
// the long line. A repaint must stay under a frame
// (16.7 ms at 60 Hz) whatever the line's length.
#include "DesignSystem/Tables/HoverTableView.h"
#include "DesignSystem/Tables/ScrollSyncGroup.h"
#include "DesignSystem/Tables/ScrollSyncState.h"
#include "Features/Conflict/Projection/PaneProjection.h"
#include "Features/Conflict/View/ConflictLineTable.h"
#include <kelvane/Diffing/GitDiffParser.h>
#include "Features/Diff/DiffRenderer.h"
#include "Features/Diff/SectionedDiffTableView.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace nemora;

namespace {

constexpr int longLength = 1'000'000;
constexpr int shortLength = 100;

// Minified code: words, punctuation and now and then a tab.
std::string minified(int length, int seed) {
    std::string line;
    line.reserve(static_cast<std::size_t>(length));
    for (int i = 0; static_cast<int>(line.size()) < length; ++i) {
        line += "var v" + std::to_string((i * 31 + seed) % 9973) + "=f(" + std::to_string(i % 97) + ");";
        if (i % 50 == 0) line += '\t';
    }
    line.resize(static_cast<std::size_t>(length));
    return line;
}

// Scroll positions along the long line: 0 start, 1 middle, 2 end.
int scrollTo(QScrollBar& bar, int where) {
    const int value = where == 0 ? 0 : where == 1 ? bar.maximum() / 2 : bar.maximum();
    bar.setValue(value);
    return value;
}

GitFile changedFile() {
    return GitFile::unstaged(kelvane::WorkingTreeFile("min.js", std::nullopt, kelvane::GitChangeType::modified()));
}

void BM_DiffPaneRepaint(benchmark::State& state) {
    const std::string removed = minified(shortLength, 1);
    const std::string added = minified(longLength, 2);
    const std::string diff = "diff --git a/min.js b/min.js\n--- a/min.js\n+++ b/min.js\n@@ -1 +1 @@\n-" + removed +
                             "\n+" + added + "\n";
    const auto hunks = kelvane::GitDiffParser().parse(diff);
    SectionedDiffTableView view(SectionedDiffTablePane::unified, nullptr, true, nullptr);
    view.resize(900, 700);
    view.show();
    SectionedDiffTableView::Inputs inputs;
    inputs.hunkModels = DiffRenderer::buildRenderModels(hunks);
    inputs.selectedFile = changedFile();
    inputs.lineAction = [](const DiffLineModel&, const kelvane::DiffHunk&) {};
    view.update(std::move(inputs));
    QCoreApplication::processEvents();
    HoverTableView& table = view.table();
    state.counters["scroll_x"] = scrollTo(*table.horizontalScrollBar(), static_cast<int>(state.range(0)));
    QImage image(table.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) table.viewport()->render(&image);
    state.counters["text_width"] = table.columnWidth(table.model()->columnCount() - 1);
}

void BM_ConflictPaneRepaint(benchmark::State& state) {
    PaneProjection pane;
    pane.rows = {ConflictRow::context(minified(shortLength, 1), 1), ConflictRow::context(minified(longLength, 2), 2)};
    ScrollSyncGroup group;
    ScrollSyncState scrollState;
    ConflictLineTable table(group, scrollState);
    table.resize(900, 700);
    table.show();
    table.refresh(pane, 0, 0);
    QCoreApplication::processEvents();
    state.counters["scroll_x"] = scrollTo(*table.horizontalScrollBar(), static_cast<int>(state.range(0)));
    QImage image(table.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) table.viewport()->render(&image);
    state.counters["text_width"] = table.columnWidth(table.model()->columnCount() - 1);
    state.counters["bar_max"] = table.horizontalScrollBar()->maximum();
}

BENCHMARK(BM_DiffPaneRepaint)->ArgName("start_middle_end")->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConflictPaneRepaint)->ArgName("start_middle_end")->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
