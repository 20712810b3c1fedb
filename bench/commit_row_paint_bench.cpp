// Painting 1,000 commit rows offscreen through the stateless painters, as a
// list delegate does: the author icon (picture or placeholder, every tenth
// row a merge dot), two ref chips and the line counts per row, and each part
// alone. Reported per 1,000 rows; one row must cost a small fraction of a
// frame (16.7 ms at 60 Hz), so the whole run should stay within a few
// frames. No git work is involved, so there is no git time to set beside it.
#include "DesignSystem/Components/CommitIconPainter.h"
#include "DesignSystem/Components/LineStatsPainter.h"
#include "DesignSystem/Components/RefChipPainter.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <optional>
#include <string>

using namespace nemora;

namespace {

constexpr int rows = 1000;
constexpr int rowHeight = 28;
constexpr int rowWidth = 900;

// What a run paints of each row: everything, or one part alone to see where
// the time goes.
enum Part { everything = 0, background = 1, authorIcon = 2, chips = 3, lineStats = 4 };

bool paints(int part, Part which) {
    return part == everything || part == which;
}

void paintRows(QImage& canvas, const std::optional<QImage>& picture, int part) {
    QPainter painter(&canvas);
    const QPalette palette = QApplication::palette();
    const QColor accent(123, 150, 232);
    RefChipPainter::Chip branch;
    branch.style = RefChipPainter::Style::checkedOut;
    branch.accentColor = accent;
    RefChipPainter::Chip tag;
    tag.isSynced = true;
    tag.accentColor = accent;
    for (int row = 0; row < rows; ++row) {
        // The canvas holds a screenful; rows wrap onto it as a scroll would.
        const int top = (row * rowHeight) % (canvas.height() - rowHeight);
        if (paints(part, background)) painter.fillRect(0, top, rowWidth, rowHeight, palette.color(QPalette::Base));
        if (paints(part, authorIcon)) {
            const auto kind = CommitIconPainter::kind(false, row % 10 == 0);
            CommitIconPainter::paint(painter, QRect(0, top, 40, rowHeight), kind, accent, picture);
        }
        if (paints(part, chips)) {
            branch.ref = kelvane::GitRef("feature/row-" + std::to_string(row), "0", kelvane::RefType::localBranch);
            const QSize branchSize = RefChipPainter::sizeHint(branch, painter.font());
            RefChipPainter::paint(painter, QRect(QPoint(48, top + 2), branchSize), branch, palette);
            tag.ref = kelvane::GitRef("v1." + std::to_string(row), "0", kelvane::RefType::tag);
            const QSize tagSize = RefChipPainter::sizeHint(tag, painter.font());
            RefChipPainter::paint(painter, QRect(QPoint(56 + branchSize.width(), top + 2), tagSize), tag, palette);
        }
        if (paints(part, lineStats)) {
            LineStatsPainter::paint(painter, QRect(rowWidth - 100, top, 100, rowHeight), {row * 3, row});
        }
    }
}

void BM_PaintCommitRows(benchmark::State& state) {
    const bool withPictures = state.range(0) != 0;
    const int part = static_cast<int>(state.range(1));
    std::optional<QImage> picture;
    if (withPictures) {
        picture = QImage(128, 128, QImage::Format_ARGB32_Premultiplied);
        picture->fill(QColor(200, 120, 80));
    }
    QImage canvas(rowWidth, 40 * rowHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        paintRows(canvas, picture, part);
        benchmark::ClobberMemory();
    }
    state.counters["per_row_us"] =
        benchmark::Counter(rows, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_PaintCommitRows)
    ->ArgNames({"pictures", "part"})
    ->ArgsProduct({{0, 1}, {everything, background, authorIcon, chips, lineStats}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
