#pragma once

#include <QColor>
#include <QList>

namespace nemora {

// The constants of the generated-text reveal.
struct GeneratedTextRevealStyle {
    // Mask progress at the start of a reveal.
    double initialMaskProgress = 0.04;
    // Share of the total duration after which the lines start to drop in.
    double lineRenderStartFraction = 1.0 / 3.0;
    // Seconds one line takes to drop in, for the duration estimate.
    double lineElementDuration = 0.28;
    // Delay between the starts of consecutive lines, as a share of one line's time.
    double lineOverlapStartFraction = 0.1;
    // Starting downward offset of a line, as a share of its height.
    double lineYOffsetMultiplier = 0.45;
    // Added to 0.3 to give the bounce of each line's spring.
    double lineExtraBounce = 0.12;
    // Lower bound of the estimated duration, in seconds.
    double minimumDuration = 0.7;
    // Share of the total duration used to harden the mask's edge.
    double featherFadeDurationFraction = 0.16;
    // Upper bound of that time, in seconds.
    double maximumFeatherFadeDuration = 0.5;
    // Height of the mask's soft lower edge, in pixels.
    double maskFeatherWidth = 16;
    // Per-line colours of the coloured copy.
    QList<QColor> accentColors;

    // The style in use: purple, red, orange and yellow accents.
    static const GeneratedTextRevealStyle& standard();
};

}  // namespace nemora
