/*
 * Compares chips drawn through a strip cache with chips painted directly, and counts how often the
 * cache calls the paint function. A caller hands `draw` a target rectangle, a key that names the
 * look, the margins by which the painting overhangs the rectangle, and a function that paints the
 * look into a given area. The first test looks at the resulting pixels, the second at the sharing
 * of strips between widths.
 */
#include "DesignSystem/Components/CapsuleStripCache.h"

#include "DesignSystem/Components/RefChipPainter.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

namespace capsule_strip_cache_tests {

using nemora::CapsuleStripCache;
using nemora::RefChipPainter;

namespace {

// The largest difference of any channel of any pixel.
int largestDifference(const QImage& a, const QImage& b) {
    // The second image is read at the coordinates of the first, so it must be at least as large.
    // Alpha counts as well, which catches a missing shadow or edge even where the colours agree.
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return largest;
}

QImage blankCanvas(int width, qreal ratio) {
    // The size is given in device pixels while painting stays in logical ones: width 97 at ratio 2
    // makes an image of 234 by 80. With the chip placed at (7, 5) and 22 high, 13 logical pixels
    // stay free to the right and below.
    QImage image(QSize(width + 20, 40) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

}  // namespace

// A chip drawn from the cached strip must look exactly like one painted
// afresh: wrong slicing shows as a seam or a cut end, a look missing from
// the key as another chip's colour.
TEST(CapsuleStripCacheTest, DrawsWhatThePainterWouldForEveryWidthAndLook) {
    struct Case {
        int width;
        RefChipPainter::Style style;
        RefChipPainter::BackgroundStyle background;
        bool reduceGlass;
        qreal ratio;
    };
    using Style = RefChipPainter::Style;
    using Background = RefChipPainter::BackgroundStyle;
    const QPalette palette = QApplication::palette();
    for (const Case& c : {Case{30, Style::regular, Background::glass, false, 1},  // too narrow: painted directly
                          Case{61, Style::regular, Background::glass, false, 1},
                          Case{61, Style::checkedOut, Background::glass, false, 1},
                          Case{140, Style::deleted, Background::glass, false, 1},
                          Case{140, Style::deleted, Background::glass, true, 1},
                          Case{140, Style::checkedOut, Background::solid, false, 1},
                          Case{300, Style::regular, Background::glass, false, 1},  // wider than one strip
                          Case{97, Style::checkedOut, Background::glass, false, 2}}) {
        SCOPED_TRACE(::testing::Message() << c.width << " style " << static_cast<int>(c.style) << " background "
                                          << static_cast<int>(c.background) << " reduced " << c.reduceGlass
                                          << " ratio " << c.ratio);
        RefChipPainter::Chip chip;
        chip.style = c.style;
        chip.backgroundStyle = c.background;
        chip.accentColor = QColor(10, 132, 255);
        const QRect rect(7, 5, c.width, 22);
        // The key has to name whatever changes the painting except the width. The accent colour
        // can be left out because all cases share one. The ratio is left out too: the 97 wide case
        // has the same key as the 61 wide checked out one, so it matches only if the cache itself
        // keeps scales apart.
        const QString look = QStringLiteral("test|%1|%2|%3")
                                 .arg(static_cast<int>(c.style))
                                 .arg(static_cast<int>(c.background))
                                 .arg(c.reduceGlass);
        // The shadow falls below the rectangle, so the strip needs that much extra room at the
        // bottom or it would be cut off.
        const QMargins overhang(0, 0, 0, RefChipPainter::shadowOffset);

        QImage expected = blankCanvas(c.width, c.ratio);
        QPainter direct(&expected);
        RefChipPainter::paintBackground(direct, rect, chip, palette, c.reduceGlass);
        // The painter must be finished before the image is read.
        direct.end();

        QImage cached = blankCanvas(c.width, c.ratio);
        QPainter fromCache(&cached);
        // Twice: once making the strip, once taking it.
        for (int round = 0; round < 2; ++round) {
            // Without clearing, the second round would blend its translucent pixels over those of
            // the first and come out denser than the direct painting.
            cached.fill(Qt::transparent);
            CapsuleStripCache::draw(fromCache, rect, look, overhang, [&](QPainter& painter, const QRect& area) {
                RefChipPainter::paintBackground(painter, area, chip, palette, c.reduceGlass);
            });
        }
        fromCache.end();
        // Antialiasing of the same shape at another spot may round a step
        // differently; nothing more.
        EXPECT_LE(largestDifference(expected, cached), 2);
        // Two blank images would compare as equal, so the chip must really have painted something.
        // Pixels are addressed in device coordinates: for width 97 at ratio 2 the logical centre
        // (55, 15) becomes (110, 30).
        EXPECT_GT(expected.pixelColor(QPoint(rect.center().x(), rect.center().y()) * c.ratio).alpha(), 0);
    }
}

// A look is painted once, into its strip; capsules of other widths reuse it.
TEST(CapsuleStripCacheTest, CapsulesOfOneLookShareAStrip) {
    QImage canvas(400, 40, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    std::vector<QString> painted;
    // The returned function copies the look but refers to `painted`, so it can be used after
    // `paintAs` has returned and still adds to the one shared list.
    const auto paintAs = [&painted](const QString& look) {
        return [&painted, look](QPainter& target, const QRect& area) {
            painted.push_back(look);
            target.fillRect(area, Qt::red);
        };
    };
    // `draw` is called on the class and not on an object, so strips can outlast a test. The prefix
    // keeps these keys apart from those of other tests, which would otherwise make the paint
    // counts depend on the order of the tests.
    const QString first = QStringLiteral("capsule-strip-cache-tests|first");
    const QString second = QStringLiteral("capsule-strip-cache-tests|second");
    // Width 90 makes the strip; 60, 120 and 200 must then be served from it, leaving a single
    // entry in `painted`.
    for (const int width : {90, 60, 120, 200}) {
        CapsuleStripCache::draw(painter, QRect(0, 0, width, 22), first, {}, paintAs(first));
    }
    EXPECT_EQ(painted, std::vector<QString>{first});
    // The same width with another key has to be painted anew, which shows that the key and not the
    // size selects the strip.
    CapsuleStripCache::draw(painter, QRect(0, 0, 90, 22), second, {}, paintAs(second));
    EXPECT_EQ(painted, (std::vector<QString>{first, second}));
}

}  // namespace capsule_strip_cache_tests
