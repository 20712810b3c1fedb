// A 20,000-row diff in a line table on the offscreen platform, beside `git
// diff` producing that diff: loading the rows into the model (with the view
// attached), sizing the text column to the widest line, and painting scroll
// steps. A scroll step must stay far under a frame (16.7 ms at 60 Hz).
//
// Cold and warm for git: cold runs after the file's timestamp changed, so git
// must read it again rather than trust the index; warm repeats the same run.
#include "DesignSystem/Tables/HoverTableView.h"
#include "DesignSystem/Tables/LineTableMetrics.h"
#include "DesignSystem/Tables/LineTableModel.h"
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

// Every other line of the file changes: one row of context, one removed and
// one added per pair, so 13,334 lines give a diff of about 20,000 rows.
constexpr int fileLines = 13334;
constexpr int fixedColumnsWidth = 2 * 48;

std::string lineOf(int i, bool changed) {
    std::string line = (i % 3 == 0 ? "\t\t" : "    ") + std::string("value_") + std::to_string(i) + " = compute(" +
                       std::to_string(i * 7) + ", \"item\");";
    if (i % 97 == 0) line += " // " + std::string(150, 'x');
    if (i % 50 == 0) line += " // na\xC3\xAFve caf\xC3\xA9 \xF0\x9F\x91\x8D";
    if (changed) line += " // changed";
    return line;
}

struct BenchRepository {
    kelvane::bench::BenchScratch scratch;
    fs::path root;
    fs::path file;
    std::string diff;

    BenchRepository() {
        root = scratch.newRepository("repo");
        file = root / "big.txt";
        write(false);
        kelvane::bench::git(root, {"add", "big.txt"});
        kelvane::bench::git(root, {"commit", "-q", "-m", "base"});
        write(true);
        diff = runDiff();
    }

    void write(bool changed) const {
        std::ofstream out(file);
        for (int i = 0; i < fileLines; ++i) out << lineOf(i, changed && i % 2 == 0) << '\n';
    }

    std::string runDiff() const { return kelvane::bench::git(root, {"diff", "--no-color", "--", "big.txt"}); }
};

BenchRepository& repository() {
    static BenchRepository instance;
    return instance;
}

// The rows a diff pane shows: old and new line numbers, the text, and a
// background for added, removed and hunk-header rows.
std::vector<LineTableModel::Row> rowsOf(const std::string& diff) {
    static const RowBackground added{QColor(0xe6, 0xff, 0xec), QColor(0x1f, 0x3a, 0x28)};
    static const RowBackground removed{QColor(0xff, 0xeb, 0xe9), QColor(0x45, 0x23, 0x22)};
    static const RowBackground header{QColor(0xdd, 0xf4, 0xff), QColor(0x1c, 0x2d, 0x3d)};
    std::vector<LineTableModel::Row> rows;
    const QStringList lines = QString::fromUtf8(diff.data(), static_cast<qsizetype>(diff.size())).split(u'\n');
    rows.reserve(static_cast<std::size_t>(lines.size()));
    int oldLine = 0;
    int newLine = 0;
    bool inHunk = false;
    for (const QString& line : lines) {
        if (line.startsWith(u"@@")) {
            inHunk = true;
            const auto ranges = line.split(u' ');
            oldLine = ranges.value(1).mid(1).section(u',', 0, 0).toInt();
            newLine = ranges.value(2).mid(1).section(u',', 0, 0).toInt();
            rows.push_back({{QString(), QString(), line}, header});
        } else if (!inHunk || line.isEmpty()) {
            continue;
        } else if (line[0] == u'+') {
            rows.push_back({{QString(), QString::number(newLine++), line.mid(1)}, added});
        } else if (line[0] == u'-') {
            rows.push_back({{QString::number(oldLine++), QString(), line.mid(1)}, removed});
        } else {
            rows.push_back({{QString::number(oldLine++), QString::number(newLine++), line.mid(1)}, std::nullopt});
        }
    }
    return rows;
}

// A diff pane in a window of its own, 900 × 700.
struct Pane {
    Pane() {
        table.setModel(&model);
        table.setColumnWidth(0, 48);
        table.setColumnWidth(1, 48);
        table.resize(900, 700);
        table.show();
        QCoreApplication::processEvents();
    }

    void load() {
        model.setRows(rowsOf(repository().diff));
        table.doItemsLayout();
    }

    void sizeTextColumn() {
        int widest = 0;
        for (const LineTableModel::Row& row : model.rows()) {
            widest = std::max(widest, LineTableMetrics::visualColumnCount(row.cells.value(2)));
        }
        LineTableMetrics::resizeLastColumn(table, fixedColumnsWidth, widest);
    }

    LineTableModel model{3};
    HoverTableView table{16};
};

void BM_GitDiff(benchmark::State& state) {
    const bool cold = state.range(0) != 0;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            fs::last_write_time(repository().file, fs::file_time_type::clock::now());
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(repository().runDiff());
    }
}

void BM_LoadModel(benchmark::State& state) {
    Pane pane;
    for (auto _ : state) pane.load();
    state.counters["rows"] = static_cast<double>(pane.model.rowCount());
}

void BM_SizeToWidestLine(benchmark::State& state) {
    Pane pane;
    pane.load();
    for (auto _ : state) pane.sizeTextColumn();
    state.counters["text_width"] = pane.table.columnWidth(2);
}

// 200 scroll steps of `range(0)` rows, each painted before the next.
void BM_ScrollAndPaint(benchmark::State& state) {
    constexpr int steps = 200;
    Pane pane;
    pane.load();
    pane.sizeTextColumn();
    QCoreApplication::processEvents();
    QScrollBar& bar = *pane.table.verticalScrollBar();
    const int step = static_cast<int>(state.range(0)) * pane.table.rowHeight();
    int position = 0;
    for (auto _ : state) {
        for (int i = 0; i < steps; ++i) {
            position = position + step > bar.maximum() ? 0 : position + step;
            bar.setValue(position);
            pane.table.viewport()->repaint();
        }
    }
    state.counters["per_step"] =
        benchmark::Counter(static_cast<double>(state.iterations() * steps), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_GitDiff)->ArgName("cold")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadModel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SizeToWidestLine)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScrollAndPaint)->ArgName("rows_per_step")->Arg(3)->Arg(43)->Unit(benchmark::kMillisecond)->UseRealTime();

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
