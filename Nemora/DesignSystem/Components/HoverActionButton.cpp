/*
 * Draws a pill-shaped button by itself and reports a press at once through its own signal. Neither
 * mouse handler calls the base class, so QAbstractButton does not enter its pressed state and
 * clicked() is not emitted for the mouse. The setters store a look and schedule a repaint, in
 * which a symbol wins over the text.
 */
#include "DesignSystem/Components/HoverActionButton.h"

#include "DesignSystem/Components/SystemSymbol.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace nemora {

HoverActionButton::HoverActionButton(QWidget* parent) : QToolButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
}

void HoverActionButton::setBackgroundColor(const QColor& color) {
    backgroundColor_ = color;
    update();
}

void HoverActionButton::mousePressEvent(QMouseEvent* event) {
    event->accept();
    emit directlyClicked();
}

void HoverActionButton::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

void HoverActionButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect());
    const qreal radius = area.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(backgroundColor_);
    painter.drawRoundedRect(area, radius, radius);
    if (!symbol_.isEmpty()) {
        // Leaves 4 px above and below until the 8 px floor takes over: height 20 gives 12, height
        // 12 gives 8.
        const int side = std::max(8, height() - 8);
        SystemSymbol::paint(painter, QRect((width() - side) / 2, (height() - side) / 2, side, side), symbol_, Qt::white);
        return;
    }
    painter.setPen(Qt::white);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

void HoverActionButton::setSymbolName(const QString& symbol) {
    if (symbol_ == symbol) return;
    symbol_ = symbol;
    update();
}

}  // namespace nemora
