#include "DesignSystem/GeneratedText/GeneratedTextRevealStyle.h"

namespace nemora {

const GeneratedTextRevealStyle& GeneratedTextRevealStyle::standard() {
    static const GeneratedTextRevealStyle style = [] {
        GeneratedTextRevealStyle s;
        s.accentColors = {QColor(175, 82, 222), QColor(255, 59, 48), QColor(255, 149, 0), QColor(255, 204, 0)};
        return s;
    }();
    return style;
}

}  // namespace nemora
