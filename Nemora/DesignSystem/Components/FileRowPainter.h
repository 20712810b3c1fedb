#pragma once

#include "Core/Domain/GitFile.h"
#include "Core/Utilities/StringExtensions.h"

#include <QPalette>
#include <QRect>
#include <QSize>

class QPainter;

namespace nemora {

// Paints the row of one changed file: the change icon in its colour, then
// the directory (secondary colour) and the file name, monospaced, on one
// line. Stateless, for list delegates.
class FileRowPainter {
public:
    static constexpr int iconSide = 14;
    static constexpr int iconSpacing = 6;

    // The directory part ends in "/" and is empty for a path without one.
    static PathParts pathParts(const GitFile& file);
    static QFont font(const QFont& base);
    // Wide enough for the whole path: the text is measured at its exact width,
    // so a rounded advance never elides a path that fits.
    static QSize sizeHint(const GitFile& file, const QFont& base);
    // The directory and the name as a row painted into `rect` with `base`
    // shows them: the directory gives way first.
    static PathParts shownParts(const GitFile& file, const QRect& rect, const QFont& base);
    static void paint(QPainter& painter, const QRect& rect, const GitFile& file, const QPalette& palette);
};

}  // namespace nemora
