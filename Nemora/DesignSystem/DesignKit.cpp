#include "DesignSystem/DesignKit.h"

#include "DesignSystem/DampedSpring.h"

namespace nemora::DesignKit {

namespace {

using std::chrono::milliseconds;

constexpr DampedSpring bouncySpring{0.2, 0.7};

// QEasingCurve takes a plain function, so each spring gets one.
qreal bouncyProgress(qreal fraction) {
    return bouncySpring.progress(fraction);
}

DesignAnimation curve(QEasingCurve::Type type, int durationMs, int delayMs = 0) {
    return {QEasingCurve(type), milliseconds(durationMs), milliseconds(delayMs)};
}

}  // namespace

QColor Color::glassTint(const QPalette& palette) {
    QColor color = palette.color(QPalette::Active, QPalette::Window);
    color.setAlphaF(0.3f);
    return color;
}

const DesignAnimation& Animation::bouncy200() {
    static const DesignAnimation animation = [] {
        QEasingCurve easing;
        easing.setCustomType(&bouncyProgress);
        return DesignAnimation{easing, milliseconds(qRound(bouncySpring.settlingDuration() * 1000)), milliseconds(0)};
    }();
    return animation;
}

const DesignAnimation& Animation::easeInOut200() {
    static const DesignAnimation animation = curve(QEasingCurve::InOutCubic, 200);
    return animation;
}

const DesignAnimation& Animation::easeOut200() {
    static const DesignAnimation animation = curve(QEasingCurve::OutCubic, 200);
    return animation;
}

const DesignAnimation& Animation::easeOut500() {
    static const DesignAnimation animation = curve(QEasingCurve::OutCubic, 500);
    return animation;
}

const DesignAnimation& Animation::easeOut200Delayed100() {
    static const DesignAnimation animation = curve(QEasingCurve::OutCubic, 200, 100);
    return animation;
}

const DesignAnimation& Animation::systemDefault() {
    static const DesignAnimation animation = curve(QEasingCurve::InOutQuad, 250);
    return animation;
}

const DesignTransition& Transition::slideUp() {
    static const DesignTransition transition{QPointF(0, 8), true};
    return transition;
}

}  // namespace nemora::DesignKit
