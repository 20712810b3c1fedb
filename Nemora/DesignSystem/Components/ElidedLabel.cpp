#include "DesignSystem/Components/ElidedLabel.h"

#include "Core/Utilities/VisibleText.h"

#include <QEvent>

namespace nemora {

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, QWidget* parent) : PlainLabel(parent), mode_(mode) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString& text) {
    full_ = text;
    updateGeometry();
    updateText();
}

QSize ElidedLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    return {fontMetrics().horizontalAdvance(full_) + margins.left() + margins.right() + 2 * margin(),
            PlainLabel::sizeHint().height()};
}

QSize ElidedLabel::minimumSizeHint() const {
    const QMargins margins = contentsMargins();
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")) + margins.left() + margins.right() + 2 * margin(),
            PlainLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    PlainLabel::resizeEvent(event);
    updateText();
}

void ElidedLabel::changeEvent(QEvent* event) {
    PlainLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        updateText();
    }
}

void ElidedLabel::updateText() {
    const int room = contentsRect().width() - 2 * margin();
    const QString shown = room > 0 ? fontMetrics().elidedText(full_, mode_, room) : full_;
    setText(shown);
    setToolTip(mode_ == Qt::ElideMiddle && shown != full_ ? plainToolTip(full_) : QString());
}

}  // namespace nemora
