#pragma once

#include <QFont>
#include <QStringView>

class QTableView;

namespace nemora {

// The text measures every line table shares. The font and its character
// width are taken once, on first use, and kept for the life of the process.
class LineTableMetrics {
public:
    static constexpr int tabWidth = 8;

    // The system's fixed-pitch font at the small control size.
    static const QFont& font();
    // The advance of "M" in font().
    static qreal charWidth();

    // The display columns a line takes: a tab moves to the next multiple of
    // `tabWidth` (a full tab width from a multiple), every other user-perceived
    // character takes one. `tabWidth` must be at least 1.
    static int visualColumnCount(QStringView line, int tabWidth = LineTableMetrics::tabWidth);

    // Sizes the table's last column to hold `maxChars` display columns plus
    // two, and never narrower than what the viewport leaves beside the fixed
    // columns nor wider than the header allows. Changes of one pixel or less
    // are not applied.
    static void resizeLastColumn(QTableView& table, int fixedWidth, int maxChars);
};

}  // namespace nemora
