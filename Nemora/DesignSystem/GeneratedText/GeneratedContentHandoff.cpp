/*
 * Sets a widget's opacity through a reused graphics effect.
 */
#include "DesignSystem/GeneratedText/GeneratedContentHandoff.h"

#include <QGraphicsOpacityEffect>
#include <QWidget>

#include <algorithm>

namespace nemora {

void GeneratedContentHandoff::apply(QWidget& content, double opacity) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(content.graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(&content);
        // The widget holds one effect at a time: one of another kind is deleted and replaced here.
        content.setGraphicsEffect(effect);
    }
    effect->setOpacity(std::clamp(opacity, 0.0, 1.0));
}

}  // namespace nemora
