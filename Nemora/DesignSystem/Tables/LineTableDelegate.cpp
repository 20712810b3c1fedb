/*
 * Paints a cell in two steps, background and then text, and measures it for sizeHint. Text below
 * longLineLength is drawn whole with textOption_; longer text goes through a LineColumnWindow,
 * which supplies the visible slice and the ellipsis position.
 */
#include "DesignSystem/Tables/LineTableDelegate.h"

#include "DesignSystem/Tables/LineColumnWindow.h"
#include "DesignSystem/Tables/LineTableMetrics.h"
#include "DesignSystem/Tables/LineTableRole.h"
#include "DesignSystem/Tables/RowBackground.h"

#include <QPainter>
#include <QtMath>

namespace nemora {

LineTableDelegate::LineTableDelegate(QObject* parent) : QStyledItemDelegate(parent) {
    textOption_.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    textOption_.setWrapMode(QTextOption::NoWrap);
    // The same stops as the column grid, eight character widths apart, so tabs line up in short
    // and long lines.
    textOption_.setTabStopDistance(LineTableMetrics::charWidth() * LineTableMetrics::tabWidth);
}

void LineTableDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QVariant background = index.data(RowBackgroundRole);
    // Filled before the check for empty text, so that blank lines keep their row colour.
    if (background.isValid()) painter->fillRect(option.rect, background.value<RowBackground>().resolved(option.palette));

    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty()) return;
    const QVariant foreground = index.data(Qt::ForegroundRole);
    painter->save();
    painter->setFont(LineTableMetrics::font());
    painter->setPen(foreground.isValid() ? foreground.value<QColor>() : option.palette.color(QPalette::Text));
    if (text.size() < LineColumnWindow::longLineLength) {
        painter->drawText(QRectF(option.rect), text, textOption_);
    } else {
        // Only the columns in view are laid out: a megabyte on one line costs
        // what a screenful does.
        const LineColumnWindow window(*painter, LineColumnWindow::visibleArea(*painter, option.widget), option.rect,
                                      option.rect.left());
        int column = 0;
        // cut moves `column` on to the full width of the line, seen or not; ellipsisColumn needs
        // that total, so it is asked afterwards.
        const LineColumnWindow::Slice slice = window.cut(text, column);
        if (!slice.text.isEmpty()) {
            // With 8-pixel columns, a slice starting at column 100 is drawn 800 pixels right of
            // the cell's left edge.
            const qreal left = window.x(slice.startColumn);
            painter->drawText(QRectF(left, option.rect.top(), window.x(slice.endColumn) - left + 1, option.rect.height()),
                              slice.text, textOption_);
        }
        if (const auto ellipsis = window.ellipsisColumn(column)) {
            painter->drawText(QRectF(window.x(*ellipsis), option.rect.top(), 2 * LineTableMetrics::charWidth(),
                                     option.rect.height()),
                              QStringLiteral("\u2026"), textOption_);
        }
    }
    painter->restore();
}

QSize LineTableDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Columns, not code units: "a", a tab and "b" make 9, which at 8.4 pixels each is 75.6,
    // rounded up to 76.
    const int columns = LineTableMetrics::visualColumnCount(index.data(Qt::DisplayRole).toString());
    return {qCeil(columns * LineTableMetrics::charWidth()), option.rect.height()};
}

}  // namespace nemora
