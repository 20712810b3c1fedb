#pragma once

#include <QLocale>
#include <QPalette>
#include <QRect>
#include <QSize>
#include <QString>

class QPainter;

namespace nemora {

// Added and removed line counts: "+12" in green, "-3" in red, monospaced,
// numbers in the user's locale but never grouped ("+1234").
class LineStatsPainter {
public:
    struct Stats {
        int added = 0;
        int removed = 0;
        friend bool operator==(const Stats&, const Stats&) = default;
    };

    static constexpr int spacing = 4;

    static QString addedText(const Stats& stats, const QLocale& locale = QLocale());
    static QString removedText(const Stats& stats, const QLocale& locale = QLocale());
    static QSize sizeHint(const Stats& stats, const QFont& base);
    static void paint(QPainter& painter, const QRect& rect, const Stats& stats);
};

}  // namespace nemora
