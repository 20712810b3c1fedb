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
    static QSize sizeHint(const GitFile& file, const QFont& base);
    static void paint(QPainter& painter, const QRect& rect, const GitFile& file, const QPalette& palette);
};

}  // namespace nemora
