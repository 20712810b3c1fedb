/*
 * Defines the shared colours, motions and transition that the header names. Signal colours are
 * looked up by name on each call, in a light or dark variant. Motions and the transition are
 * function-local statics, so the references handed out stay valid until the program's statics are
 * destroyed. The bouncy motion joins a spring to QEasingCurve through a plain function and takes
 * its length from the same spring.
 */
#include "DesignSystem/DesignKit.h"

#include "DesignSystem/ColorResource.h"
#include "DesignSystem/DampedSpring.h"

namespace nemora::DesignKit {

namespace {

using std::chrono::milliseconds;

// With damping 0.7 the value overshoots 1 by about 4.6 % before it settles, so whatever it drives
// must cope with values above 1.
constexpr DampedSpring bouncySpring{0.2, 0.7};

// QEasingCurve takes a plain function, so each spring gets one.
qreal bouncyProgress(qreal fraction) {
    // progress() returns exactly 0 and 1 at the ends, so an animation lands on its end value
    // although the spring itself only comes close to it.
    return bouncySpring.progress(fraction);
}

DesignAnimation curve(QEasingCurve::Type type, int durationMs, int delayMs = 0) {
    return {QEasingCurve(type), milliseconds(durationMs), milliseconds(delayMs)};
}

}  // namespace

QColor Color::glassTint(const QPalette& palette) {
    // The Active group is named outright, so the tint does not change when the window loses focus.
    QColor color = palette.color(QPalette::Active, QPalette::Window);
    color.setAlphaF(0.3f);
    return color;
}

namespace {

// `name` must match a colour resource; `dark` picks the variant.
QColor signalColor(const char* name, bool dark) { return ColorResource::named(QString::fromLatin1(name), dark); }

}  // namespace

// Each pair below follows one pattern: no argument gives the light variant, a palette gives the
// variant that suits its darkness.
QColor Color::red() { return signalColor("SignalRed", false); }
QColor Color::red(const QPalette& palette) { return signalColor("SignalRed", ColorResource::isDark(palette)); }
QColor Color::green() { return signalColor("SignalGreen", false); }
QColor Color::green(const QPalette& palette) { return signalColor("SignalGreen", ColorResource::isDark(palette)); }
QColor Color::blue() { return signalColor("SignalBlue", false); }
QColor Color::blue(const QPalette& palette) { return signalColor("SignalBlue", ColorResource::isDark(palette)); }
QColor Color::orange() { return signalColor("SignalOrange", false); }
QColor Color::orange(const QPalette& palette) { return signalColor("SignalOrange", ColorResource::isDark(palette)); }
QColor Color::purple() { return signalColor("SignalPurple", false); }
QColor Color::purple(const QPalette& palette) { return signalColor("SignalPurple", ColorResource::isDark(palette)); }
QColor Color::yellow() { return signalColor("SignalYellow", false); }
QColor Color::yellow(const QPalette& palette) { return signalColor("SignalYellow", ColorResource::isDark(palette)); }
QColor Color::pink() { return signalColor("SignalPink", false); }
QColor Color::pink(const QPalette& palette) { return signalColor("SignalPink", ColorResource::isDark(palette)); }
QColor Color::gray() { return signalColor("SignalGray", false); }
QColor Color::gray(const QPalette& palette) { return signalColor("SignalGray", ColorResource::isDark(palette)); }
QColor Color::danger() { return signalColor("SignalDanger", false); }
QColor Color::danger(const QPalette& palette) { return signalColor("SignalDanger", ColorResource::isDark(palette)); }

const DesignAnimation& Animation::bouncy200() {
    static const DesignAnimation animation = [] {
        QEasingCurve easing;
        easing.setCustomType(&bouncyProgress);
        // The length is the spring's settling time, about 0.329 s or 329 ms here; the 200 in the
        // name matches the 0.2 s response. Changing the spring changes the length with it.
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
    // The delay comes on top of the duration, so this motion ends 300 ms after it is started.
    static const DesignAnimation animation = curve(QEasingCurve::OutCubic, 200, 100);
    return animation;
}

const DesignAnimation& Animation::systemDefault() {
    static const DesignAnimation animation = curve(QEasingCurve::InOutQuad, 250);
    return animation;
}

const DesignTransition& Transition::slideUp() {
    // y grows downwards in Qt, so a positive 8 starts below the final place.
    static const DesignTransition transition{QPointF(0, 8), true};
    return transition;
}

}  // namespace nemora::DesignKit
