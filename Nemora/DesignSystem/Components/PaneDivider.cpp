/*
 * Fills a one-pixel strip from the inset down to the bottom and lets mouse events through to what
 * lies beneath.
 */
#include "DesignSystem/Components/PaneDivider.h"

#include <QPainter>

namespace nemora {

PaneDivider::PaneDivider(QWidget* parent) : QWidget(parent) {
    setFixedWidth(1);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PaneDivider::setTopInset(int inset) {
    if (inset == topInset_) return;
    topInset_ = inset;
    update();
}

void PaneDivider::paintEvent(QPaintEvent*) {
    // An inset at or past the bottom leaves nothing to fill.
    if (topInset_ >= height()) return;
    QPainter painter(this);
    painter.fillRect(QRect(0, topInset_, width(), height() - topInset_), palette().color(foregroundRole()));
}

}  // namespace nemora
