/*
 * Checks a banner that is one large button: a caller's function paints the background, and the
 * icon, label and chevron are laid over it at the trailing edge. The painting test renders the
 * banner into an image and searches areas of it for the foreground colour, so it depends on the
 * layout constants and not on exact glyph shapes. The click test sends real mouse events near both
 * ends.
 */
#include "DesignSystem/Components/BannerButton.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace banner_button_tests {

using nemora::BannerButton;

namespace {

// Far from white in all channels, the nearest being blue with 255 - 120 = 135, so the fill cannot
// pass for foreground within the tolerance of 40.
const QColor background(20, 40, 120);

// Whether any pixel of `area` is close to `colour`.
bool shows(const QImage& image, const QRect& area, const QColor& colour) {
    // The bottom and right of a QRect are inclusive, hence `<=`. An empty area runs no iteration
    // and yields false.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // The tolerance lets antialiased strokes count: against white a channel of 216 is
            // accepted and 215 is not.
            if (std::abs(pixel.red() - colour.red()) < 40 && std::abs(pixel.green() - colour.green()) < 40 &&
                std::abs(pixel.blue() - colour.blue()) < 40) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

TEST(BannerButtonTest, PaintsItsBackgroundFullWidthWithTheContentAtTheTrailingEdge) {
    QList<QRect> painted;
    // The background function keeps a reference to `painted`, so the list is declared before the
    // banner and outlives it.
    BannerButton banner(QStringLiteral("2 files have conflicts"), QStringLiteral("exclamationmark.triangle.fill"),
                        Qt::white, [&](QPainter& painter, const QRect& rect) {
                            painted << rect;
                            painter.fillRect(rect, background);
                        });
    EXPECT_EQ(banner.sizeHint().height(), BannerButton::contentHeight + 2 * BannerButton::padding);
    EXPECT_EQ(banner.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    banner.resize(600, banner.sizeHint().height());
    QImage image(banner.size(), QImage::Format_ARGB32_Premultiplied);
    banner.render(&image, {}, {}, QWidget::RenderFlags());

    ASSERT_FALSE(painted.isEmpty());
    EXPECT_EQ(painted.last(), banner.rect());
    // The leading half is background only; icon, label and chevron sit at
    // the trailing edge, all in the foreground colour.
    EXPECT_FALSE(shows(image, QRect(0, 0, 300, banner.height()), Qt::white));
    // Content ends one padding before the right edge, and the chevron takes a square of
    // `contentHeight` there. The area from x = 300 up to that square must hold the icon and label,
    // and the padding beyond it must stay free of white.
    const int right = banner.width() - BannerButton::padding;
    const QRect chevron(right - BannerButton::contentHeight, 0, BannerButton::contentHeight, banner.height());
    EXPECT_TRUE(shows(image, chevron, Qt::white));
    EXPECT_TRUE(shows(image, QRect(300, 0, chevron.left() - 300, banner.height()), Qt::white));
    EXPECT_FALSE(shows(image, QRect(right + 1, 0, BannerButton::padding - 1, banner.height()), Qt::white));
}

TEST(BannerButtonTest, TheWholeBannerTakesTheClick) {
    BannerButton banner(QStringLiteral("Uncommitted changes"), QStringLiteral("pencil"), Qt::black,
                        [](QPainter&, const QRect&) {});
    banner.resize(500, banner.sizeHint().height());
    banner.show();
    QSignalSpy clicked(&banner, &QAbstractButton::clicked);
    // Both clicks land 3 px from an end, the first one far from the trailing content, so they
    // count only if the full width reacts.
    QTest::mouseClick(&banner, Qt::LeftButton, {}, QPoint(3, banner.height() / 2));
    QTest::mouseClick(&banner, Qt::LeftButton, {}, QPoint(banner.width() - 3, banner.height() / 2));
    EXPECT_EQ(clicked.count(), 2);
}

}  // namespace banner_button_tests
