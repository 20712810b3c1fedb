/*
 * Pins down the design tokens and the spring behind the bouncy animation. The first test compares
 * identities and values of the tokens. The second samples the easing curve, then builds springs
 * directly to tie the token's duration to the time the spring takes to settle.
 */
#include "DesignSystem/DesignKit.h"

#include "DesignSystem/DampedSpring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace design_kit_tests {

using namespace nemora;
using namespace std::chrono_literals;

TEST(DesignKitTest, TokensAreMadeOnceAndTheDelayedCurveDiffersOnlyByItsDelay) {
    // Compares addresses, not values: both calls must return a reference to the same object.
    EXPECT_EQ(&DesignKit::Animation::bouncy200(), &DesignKit::Animation::bouncy200());
    EXPECT_EQ(&DesignKit::Transition::slideUp(), &DesignKit::Transition::slideUp());
    EXPECT_EQ(DesignKit::Color::glassTint(), DesignKit::Color::glassTint());

    DesignAnimation delayed = DesignKit::Animation::easeOut200Delayed100();
    EXPECT_EQ(delayed.delay, 100ms);
    // With the delay cleared on this local copy, any remaining difference from the undelayed curve
    // makes the comparison fail.
    delayed.delay = 0ms;
    EXPECT_EQ(delayed, DesignKit::Animation::easeOut200());
    EXPECT_EQ(DesignKit::Animation::easeOut500().duration, 500ms);
    EXPECT_EQ(DesignKit::Transition::slideUp(), (DesignTransition{QPointF(0, 8), true}));

    const QColor tint = DesignKit::Color::glassTint();
    EXPECT_NEAR(tint.alphaF(), 0.3, 0.01);
    // rgb() leaves the alpha out, so only the colour itself is compared with the window colour.
    EXPECT_EQ(tint.rgb(), QGuiApplication::palette().color(QPalette::Window).rgb());
}

TEST(DesignKitTest, TheBouncySpringOvershootsOnceAndSettlesAtTheEnd) {
    const QEasingCurve curve = DesignKit::Animation::bouncy200().easing;
    EXPECT_DOUBLE_EQ(curve.valueForProgress(0), 0);
    EXPECT_DOUBLE_EQ(curve.valueForProgress(1), 1);
    // The overshoot of a spring with damping z is exp(-πz / √(1 - z²)). For 0.7 that is
    // exp(-3.08), about 0.046, hence a peak of 1.046.
    double peak = 0;
    for (int step = 1; step < 100; ++step) peak = std::max(peak, curve.valueForProgress(step / 100.0));
    // Damping 0.7 overshoots by about 4.6 %.
    EXPECT_NEAR(peak, 1.046, 0.005);

    const DampedSpring spring(0.2, 0.7);
    const double settled = spring.settlingDuration();
    EXPECT_EQ(DesignKit::Animation::bouncy200().duration.count(), std::lround(settled * 1000));
    // Settled means staying within 0.001 of the target, so the half second after that moment is
    // sampled, not just the moment itself.
    for (double t = settled; t < settled + 0.5; t += 0.01) EXPECT_LE(std::abs(spring.position(t) - 1), 0.001);
    // Critical damping never overshoots.
    const DampedSpring critical(0.3, 1.0);
    for (double t = 0; t < 1; t += 0.01) EXPECT_LE(critical.position(t), 1.0);
}

}  // namespace design_kit_tests
