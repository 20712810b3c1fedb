#pragma once

#include <QStringList>

class QImage;
class QWidget;

namespace nemora {

// Finds the rows a line table drew with their number (or any cell before
// the text) but with none of their text in view, as a picture of the
// window shows them: what a pane that misjudges its visible area draws.
class LineTableInkCheck {
public:
    // One message per such row of every line table inside `root`, whose
    // grab is `picture`.
    static QStringList rowsWithoutText(const QWidget& root, const QImage& picture);
};

}  // namespace nemora
