#include "DesignSystem/Tables/LineTableDelegate.h"

#include "DesignSystem/Tables/LineTableMetrics.h"
#include "DesignSystem/Tables/LineTableRole.h"
#include "DesignSystem/Tables/RowBackground.h"

#include <QPainter>
#include <QtMath>

namespace nemora {

LineTableDelegate::LineTableDelegate(QObject* parent) : QStyledItemDelegate(parent) {
    textOption_.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    textOption_.setWrapMode(QTextOption::NoWrap);
    textOption_.setTabStopDistance(LineTableMetrics::charWidth() * LineTableMetrics::tabWidth);
}

void LineTableDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QVariant background = index.data(RowBackgroundRole);
    if (background.isValid()) painter->fillRect(option.rect, background.value<RowBackground>().resolved(option.palette));

    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty()) return;
    const QVariant foreground = index.data(Qt::ForegroundRole);
    painter->save();
    painter->setFont(LineTableMetrics::font());
    painter->setPen(foreground.isValid() ? foreground.value<QColor>() : option.palette.color(QPalette::Text));
    painter->drawText(QRectF(option.rect), text, textOption_);
    painter->restore();
}

QSize LineTableDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const int columns = LineTableMetrics::visualColumnCount(index.data(Qt::DisplayRole).toString());
    return {qCeil(columns * LineTableMetrics::charWidth()), option.rect.height()};
}

}  // namespace nemora
