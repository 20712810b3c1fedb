#pragma once

#include "DesignSystem/DesignAnimation.h"
#include "DesignSystem/DesignTransition.h"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>

namespace nemora {

// The named colours, motions and transitions views use instead of literal
// values, so the same tint and motion recur across the application. The
// motions and the transition are made once, on first use.
namespace DesignKit {

namespace Color {
// The window background of `palette` at 30 % opacity, behind glass panes.
QColor glassTint(const QPalette& palette = QGuiApplication::palette());

// The signal colours. Without a palette, the light value: controls that take
// a colour once show it through ColorResource::forPalette when they paint,
// so it follows the appearance. With one, the value `palette` shows.
QColor red();
QColor red(const QPalette& palette);
QColor green();
QColor green(const QPalette& palette);
QColor blue();
QColor blue(const QPalette& palette);
QColor orange();
QColor orange(const QPalette& palette);
QColor purple();
QColor purple(const QPalette& palette);
QColor yellow();
QColor yellow(const QPalette& palette);
QColor pink();
QColor pink(const QPalette& palette);
QColor gray();
QColor gray(const QPalette& palette);
// Destructive actions and error texts.
QColor danger();
QColor danger(const QPalette& palette);
}  // namespace Color

namespace Animation {
// A quick spring with a small bounce (response 0.2 s, damping 0.7).
const DesignAnimation& bouncy200();
const DesignAnimation& easeInOut200();
const DesignAnimation& easeOut200();
const DesignAnimation& easeOut500();
// easeOut200, starting 0.1 s late.
const DesignAnimation& easeOut200Delayed100();
// The toolkit's default: ease in and out over 250 ms.
const DesignAnimation& systemDefault();
}  // namespace Animation

namespace Transition {
// In from 8 points below, fading in.
const DesignTransition& slideUp();
}  // namespace Transition

}  // namespace DesignKit

}  // namespace nemora
