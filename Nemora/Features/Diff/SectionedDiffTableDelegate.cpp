/*
 * Draws diff cells straight from the rows and line models of SectionedDiffTableModel, so paint()
 * needs the concrete model and draws nothing for another one. paint() first settles the cases with
 * no text (header row, row without a line, divider), then sets up the painter and picks the
 * drawing by column kind. The text column goes to drawRuns(), which measures run by run for
 * ordinary lines and hands long ones to drawVisibleColumns(). In both, a column counter is carried
 * from run to run, because a run's position and tab stops depend on what precedes it in the line.
 */
#include "Features/Diff/SectionedDiffTableDelegate.h"

#include "DesignSystem/Tables/LineColumnWindow.h"
#include "DesignSystem/Tables/LineTableMetrics.h"
#include "Features/Diff/DiffColors.h"
#include "Features/Diff/SectionedDiffTableModel.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace nemora {

namespace {

// Built on the first call, not at program start, because Qt font metrics need the application
// object to exist. The one instance then serves every cell, and it must describe the same font
// that paint() sets on the painter.
const QFontMetricsF& metrics() {
    static const QFontMetricsF fontMetrics(LineTableMetrics::font());
    return fontMetrics;
}

QString lineNumberText(const std::optional<std::int64_t>& value) {
    return value ? QString::number(*value) : QString();
}

// A run's text with its tabs turned into the spaces that reach the next tab
// stop, counting from `column`, which moves past the run.
QString expandTabs(const std::string& utf8, int& column) {
    QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    if (!text.contains(u'\t')) {
        column += static_cast<int>(text.size());
        return text;
    }
    QString expanded;
    expanded.reserve(text.size() + 8);
    for (QChar c : text) {
        if (c == u'\t') {
            // With a tab width of 8, a tab at column 5 adds 3 spaces and lands on 8. A tab already
            // on a stop, at column 8, adds a full 8, so a tab never vanishes.
            const int spaces = LineTableMetrics::tabWidth - column % LineTableMetrics::tabWidth;
            expanded.append(QString(spaces, u' '));
            column += spaces;
        } else {
            expanded.append(c);
            ++column;
        }
    }
    return expanded;
}

// Counts UTF-8 bytes, which needs no conversion, so it is cheap enough to run on each repaint.
// Text outside ASCII counts more than one per character and reaches the long-line limit sooner.
std::size_t lineLength(const DiffStyledText& text) {
    std::size_t length = 0;
    for (const kelvane::Segment& run : text.runs()) length += run.text.size();
    return length;
}

// A long line on the column grid: only the columns in view are converted,
// highlighted and drawn, so a repaint costs the same whatever the length.
void drawVisibleColumns(QPainter& painter, const QRectF& visible, const QRect& rect, const DiffStyledText& text,
                        const QColor& highlight, qreal baseline) {
    const LineColumnWindow window(painter, visible, rect, rect.left() + SectionedDiffTableDelegate::textInset);
    if (window.isEmpty()) return;
    int column = 0;
    for (const kelvane::Segment& run : text.runs()) {
        // The cut comes before the empty check because `column` is handed from one run to the
        // next, and after the loop to the ellipsis check.
        const LineColumnWindow::Slice slice = window.cut(run.text, column);
        if (slice.text.isEmpty()) continue;
        const qreal left = window.x(slice.startColumn);
        if (run.isHighlighted) {
            // The highlight stops at the window's end, so a run that goes on far past the view
            // does not produce a huge rectangle. It is filled before the text, which would
            // otherwise be covered.
            const qreal right = window.x(std::min(slice.endColumn, window.end()));
            painter.fillRect(QRectF(left, rect.top(), right - left, rect.height()), highlight);
        }
        painter.drawText(QPointF(left, baseline), slice.text);
    }
    if (const auto ellipsis = window.ellipsisColumn(column)) {
        painter.drawText(QPointF(window.x(*ellipsis), baseline), QStringLiteral("\u2026"));
    }
}

// `visible`: what the view shows, in the cell's coordinates.
void drawRuns(QPainter& painter, const QRectF& visible, const QRect& rect, const DiffLineModel& line,
              const QPalette& palette) {
    const DiffStyledText& text = *line.text;
    const QColor pen = resolveDiffColor(text.textColor(), palette);
    const QColor highlight = resolveDiffColor(text.highlightColor(), palette);
    // Centres the font's ascent plus descent in the row. With height 20, ascent 12 and descent 4,
    // the baseline lies 14 below the top: 2 of margin plus the ascent, with 2 left under the
    // descent.
    const qreal baseline = rect.top() + (rect.height() + metrics().ascent() - metrics().descent()) / 2.0;
    painter.setPen(pen);
    // Long lines take their x positions from column numbers, which lets the start be skipped
    // unmeasured. Shorter lines add up real text widths, so a run begins exactly where the
    // previous one ended, even when glyphs differ in width.
    if (lineLength(text) >= static_cast<std::size_t>(LineColumnWindow::longLineLength)) {
        drawVisibleColumns(painter, visible, rect, text, highlight, baseline);
        return;
    }
    // Runs past the viewport's right edge are neither measured nor drawn.
    const LineColumnWindow window(painter, visible, rect, rect.left());
    const qreal visibleRight = window.x(window.end());
    qreal x = rect.left() + SectionedDiffTableDelegate::textInset;
    int column = 0;
    for (const kelvane::Segment& run : text.runs()) {
        if (x > visibleRight) break;
        // `column` spans the whole line, not the run: after a first run "abc", a tab opening the
        // second run fills 5 columns at a tab width of 8. Restarting at 0 for each run would shift
        // the tab stops wherever a highlight splits the line.
        const QString shown = expandTabs(run.text, column);
        const qreal width = metrics().horizontalAdvance(shown);
        if (run.isHighlighted) painter.fillRect(QRectF(x, rect.top(), width, rect.height()), highlight);
        painter.drawText(QPointF(x, baseline), shown);
        x += width;
    }
}

}  // namespace

SectionedDiffTableDelegate::SectionedDiffTableDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void SectionedDiffTableDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
    const auto* model = qobject_cast<const SectionedDiffTableModel*>(index.model());
    if (!model) return;
    const SectionedDiffTableRow* row = model->row(index.row());
    if (!row) return;
    if (row->kind == SectionedDiffTableRow::Kind::hunk) {
        painter->fillRect(option.rect, option.palette.color(QPalette::Window));
        return;
    }
    // The padding row has no line model, so it leaves here unpainted.
    const DiffLineModel* line = model->lineModel(index.row());
    if (!line) return;
    // The row colour goes down before anything else in the cell. Placeholder lines get it too,
    // although their text is skipped below.
    if (line->rowBackground) painter->fillRect(option.rect, resolveDiffColor(*line->rowBackground, option.palette));

    const DiffTableColumn column = model->columnKind(index.column());
    if (column == DiffTableColumn::divider) {
        painter->fillRect(option.rect, option.palette.color(QPalette::Mid));
        return;
    }
    // The view passes the same painter on to other cells, so font, pen and clip changes must be
    // undone. The early returns all come before this save; a return added below it would need its
    // own restore.
    painter->save();
    painter->setFont(LineTableMetrics::font());
    const QRect inset = option.rect.adjusted(textInset, 0, -textInset, 0);
    switch (column) {
    case DiffTableColumn::oldNum:
    case DiffTableColumn::newNum:
    case DiffTableColumn::num: {
        // A pane with a single number column shows the new number on the right side of a split and
        // the old one elsewhere. SectionedDiffTableModel::data() makes the same choice, and the
        // two must agree for the cell's text to match what is drawn.
        const auto& value = column == DiffTableColumn::oldNum ? line->oldNum
                            : column == DiffTableColumn::newNum ? line->newNum
                            : model->pane() == SectionedDiffTablePane::splitRight ? line->newNum
                                                                                   : line->oldNum;
        if (value) {
            QColor secondary = option.palette.color(QPalette::Text);
            secondary.setAlphaF(0.5f);
            painter->setPen(secondary);
            painter->drawText(inset, Qt::AlignRight | Qt::AlignVCenter, lineNumberText(value));
        }
        break;
    }
    case DiffTableColumn::prefix:
        painter->setPen(resolveDiffColor(line->prefixColor, option.palette));
        painter->drawText(option.rect, Qt::AlignCenter, QString::fromStdString(line->prefix));
        break;
    case DiffTableColumn::text:
        if (!line->isPlaceholder) {
            // Runs are drawn at their full width, so without the clip a line wider than its column
            // would spill over the cell's edge.
            painter->setClipRect(option.rect);
            drawRuns(*painter, LineColumnWindow::visibleArea(*painter, option.widget), option.rect, *line,
                     option.palette);
        }
        break;
    case DiffTableColumn::divider:
        break;
    }
    painter->restore();
}

// Only the height carries meaning: it comes from the row's kind by way of the model. The width is
// just what the view offered, since column widths are not decided here.
QSize SectionedDiffTableDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const SectionedDiffTableModel*>(index.model());
    return {option.rect.width(), model ? model->rowHeight(index.row()) : option.rect.height()};
}

}  // namespace nemora
