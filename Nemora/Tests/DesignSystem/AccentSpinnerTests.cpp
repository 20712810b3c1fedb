/*
 * Checks the spinner's geometry and colours by drawing it into an image and reading pixels back.
 * The ring's width is measured along the middle row, and one pixel of the track is compared before
 * and after a palette change. The arc's colour is asked for directly, first as inherited from the
 * environment and then as set on the spinner.
 */
#include "DesignSystem/AccentSpinner.h"

#include "DesignSystem/ViewEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace accent_spinner_tests {

using nemora::AccentSpinner;

namespace {

// The largest gap in a single channel. Alpha counts as well, so a faint and a solid pixel of the
// same colour still differ.
int difference(const QColor& a, const QColor& b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue()),
                     std::abs(a.alpha() - b.alpha())});
}

// How many pixels the ring covers, counted inwards from the left edge along
// the middle row, against the empty centre.
int ringWidthAtLeft(const QImage& image) {
    const int y = image.height() / 2;
    const QColor empty = image.pixelColor(image.width() / 2, y);
    int width = 0;
    while (width < image.width() / 2 && difference(image.pixelColor(width, y), empty) > 20) ++width;
    return width;
}

}  // namespace

TEST(AccentSpinnerTest, LineWidthIsTwelvePercentOfTheSizeAndAtLeastTwo) {
    // Twelve percent of 10 is 1.2, which is raised to 2; twelve percent of 50 is 6.
    const struct {
        qreal size;
        int lineWidth;
    } cases[] = {{10, 2}, {50, 6}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.size);
        AccentSpinner spinner(testCase.size, QColor(Qt::blue));
        EXPECT_DOUBLE_EQ(spinner.lineWidth(), testCase.lineWidth);
        // A grab is measured in device pixels, so comparing it with the logical size relies on a
        // scale factor of 1.
        const QImage picture = spinner.grab().toImage();
        EXPECT_EQ(picture.width(), testCase.size);
        EXPECT_EQ(ringWidthAtLeft(picture), testCase.lineWidth);
    }
}

TEST(AccentSpinnerTest, TrackFollowsThePaletteAndArcTheAccent) {
    QWidget root;
    // Without a colour of its own the arc takes the accent of the environment; setColor below
    // overrides that.
    auto* spinner = new AccentSpinner(50, std::nullopt, &root);
    nemora::ViewEnvironment::of(&root).setAppAccentColor(QColor(Qt::green));
    EXPECT_EQ(spinner->arcColor(), QColor(Qt::green));
    spinner->setColor(QColor(Qt::blue));
    EXPECT_EQ(spinner->arcColor(), QColor(Qt::blue));

    // The ring at nine o'clock, away from the arc.
    const auto ringPixel = [&] { return spinner->grab().toImage().pixelColor(2, 25); };
    const QColor before = ringPixel();
    QPalette palette = spinner->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    spinner->setPalette(palette);
    const QColor after = ringPixel();
    EXPECT_NE(before, after);
    // Shows that the track turned towards red, not merely that it changed.
    EXPECT_GT(after.red(), after.green());
}

}  // namespace accent_spinner_tests
