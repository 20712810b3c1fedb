/*
 * Builds the shared default style once, on the first call, adding the accent colours to the
 * defaults declared in the struct; callers get a reference to it.
 */
#include "DesignSystem/GeneratedText/GeneratedTextRevealStyle.h"

#include "DesignSystem/DesignKit.h"

namespace nemora {

const GeneratedTextRevealStyle& GeneratedTextRevealStyle::standard() {
    static const GeneratedTextRevealStyle style = [] {
        GeneratedTextRevealStyle s;
        s.accentColors = {DesignKit::Color::purple(), DesignKit::Color::red(), DesignKit::Color::orange(),
                           DesignKit::Color::yellow()};
        return s;
    }();
    return style;
}

}  // namespace nemora
