#include "DesignSystem/Components/ErrorLabel.h"

#include "DesignSystem/DesignKit.h"

#include <QEvent>

namespace nemora {

ErrorLabel::ErrorLabel(QWidget* parent) : PlainLabel(parent) {
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() - 2);
    setFont(small);
    setWordWrap(true);
    applyTint();
}

void ErrorLabel::changeEvent(QEvent* event) {
    PlainLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyTint();
}

void ErrorLabel::applyTint() {
    // Setting the text colour sends another palette change; it finds the
    // colour already right and stops there.
    const QColor red = DesignKit::Color::red(palette());
    if (palette().color(QPalette::WindowText) == red) return;
    QPalette tinted = palette();
    tinted.setColor(QPalette::WindowText, red);
    setPalette(tinted);
}

}  // namespace nemora
