#pragma once

#include <QImage>
#include <QRect>

#include <optional>

class QPainter;

namespace nemora {

// Paints an author picture cropped to a circle, or until it arrives the
// placeholder: a white person on gray. Stateless, for list delegates.
class AvatarPainter {
public:
    static constexpr int placeholderPadding = 4;

    static void paint(QPainter& painter, const QRect& rect, const std::optional<QImage>& image);
};

}  // namespace nemora
