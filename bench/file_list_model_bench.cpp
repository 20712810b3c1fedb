// The working-tree file list on 100,000 changed files: a reset to a new
// list, a Shift-click range over every row turned into row ids, and the
// prune after half the rows left (the selection put back on the rows still
// listed). The table is a real QTableView on the offscreen platform; rows are
// painted lazily, so none of this is drawing.
#include "Core/Services/FileOpening.h"
#include "Features/WorkingTree/FileListModel.h"
#include "Features/WorkingTree/FileListPanel.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int fileCount = 100000;

class NoOpener final : public nemora::FileOpening {
public:
    void open(const QStringList&) override {}
    void reveal(const QStringList&) override {}
};

std::vector<nemora::GitFile> files(const char* prefix, int count, int step = 1) {
    std::vector<nemora::GitFile> result;
    result.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count * step; i += step) {
        const std::string path = std::string(prefix) + "-" + std::to_string(i % 200) + "/file-" + std::to_string(i) + ".txt";
        result.push_back(nemora::GitFile::unstaged(
            kelvane::WorkingTreeFile(path, std::nullopt, kelvane::GitChangeType::modified())));
    }
    return result;
}

struct Data {
    std::vector<nemora::GitFile> first = files("src", fileCount);
    std::vector<nemora::GitFile> second = files("lib", fileCount);
    // Every other row of `first`: what is left after half were staged.
    std::vector<nemora::GitFile> half = files("src", fileCount / 2, 2);
};

Data* data = nullptr;
NoOpener opener;

void BM_ResetTo100kRows(benchmark::State& state) {
    nemora::FileListPanel panel(nullptr, opener);
    bool flip = false;
    for (auto _ : state) {
        panel.setFiles(flip ? data->first : data->second);
        flip = !flip;
        benchmark::DoNotOptimize(panel.model()->rowCount());
    }
    state.SetItemsProcessed(state.iterations() * fileCount);
}
BENCHMARK(BM_ResetTo100kRows)->Unit(benchmark::kMillisecond);

void BM_RangeSelectionOf100kRows(benchmark::State& state) {
    nemora::FileListPanel panel(nullptr, opener);
    panel.setFiles(data->first);
    const QItemSelection all(panel.model()->index(0, 0), panel.model()->index(fileCount - 1, 0));
    for (auto _ : state) {
        panel.selectionModel()->select(all, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        benchmark::DoNotOptimize(panel.selectedRows().size());
        state.PauseTiming();
        panel.selectionModel()->clearSelection();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * fileCount);
}
BENCHMARK(BM_RangeSelectionOf100kRows)->Unit(benchmark::kMillisecond);

void BM_PruneHalfOf100kSelectedRows(benchmark::State& state) {
    nemora::FileListPanel panel(nullptr, opener);
    nemora::FileListModel ids;
    ids.setFiles(data->first);
    const auto everyRow = ids.ids(QItemSelection(ids.index(0, 0), ids.index(fileCount - 1, 0)));
    for (auto _ : state) {
        state.PauseTiming();
        panel.setFiles(data->first);
        panel.setSelectedRows(everyRow);
        state.ResumeTiming();
        panel.setFiles(data->half);
        benchmark::DoNotOptimize(panel.selectionModel()->selection().size());
    }
    state.SetItemsProcessed(state.iterations() * fileCount);
}
BENCHMARK(BM_PruneHalfOf100kSelectedRows)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Data built;
    data = &built;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
