#pragma once

#include <QEasingCurve>

#include <chrono>

class QAbstractAnimation;
class QVariantAnimation;

namespace nemora {

// A named motion of the design system: a curve, how long it runs and how
// long it waits before it starts.
struct DesignAnimation {
    QEasingCurve easing;
    std::chrono::milliseconds duration{0};
    std::chrono::milliseconds delay{0};

    // Gives `animation` this curve and duration and returns what to start:
    // `animation` itself, or, with a delay, a group that pauses first and
    // owns `animation`.
    QAbstractAnimation* apply(QVariantAnimation* animation) const;

    friend bool operator==(const DesignAnimation&, const DesignAnimation&) = default;
};

}  // namespace nemora
