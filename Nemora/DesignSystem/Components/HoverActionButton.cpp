#include "DesignSystem/Components/HoverActionButton.h"

#include <QMouseEvent>
#include <QPainter>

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
    if (onDirectClick) onDirectClick();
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
    painter.setPen(Qt::white);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace nemora
