#pragma once

#include "DesignSystem/GeneratedText/GeneratedTextRevealStyle.h"

class QPainter;
class QRectF;

namespace nemora {

// A band from the top of the revealed area down to `progress` of its height
// (plus the feather), opaque except for its lower edge, which fades over
// maskFeatherWidth fully at featherStrength 1 and not at all at 0.
struct GeneratedTextRevealMask {
    double progress = 0;
    double featherStrength = 1;
    GeneratedTextRevealStyle style;

    // The band's height for an area `areaHeight` tall; at least 1.
    double bandHeight(double areaHeight) const;

    // Keeps what `painter` has drawn inside the band, faded by the band's
    // edge, and clears the rest of `area`.
    void apply(QPainter& painter, const QRectF& area) const;
};

}  // namespace nemora
