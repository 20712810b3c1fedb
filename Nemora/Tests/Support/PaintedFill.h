#pragma once

// The colour a widget fills most of itself with, read from its paint: what
// the user sees as its background, whatever draws on top.

#include <QColor>
#include <QHash>
#include <QImage>
#include <QWidget>

namespace nemora::testing {

inline QColor paintedFill(QWidget& widget) {
    const QImage image = widget.grab().toImage();
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) == 255) ++counts[pixel];
        }
    }
    QRgb most = 0;
    int mostCount = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > mostCount) {
            most = it.key();
            mostCount = it.value();
        }
    }
    return QColor::fromRgb(most);
}

}  // namespace nemora::testing
