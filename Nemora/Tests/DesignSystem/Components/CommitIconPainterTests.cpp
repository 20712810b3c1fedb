/*
 * Checks the icon drawn beside a commit in three steps: the stash and merge flags choose a kind,
 * the kind gives a centred square within the cell, and painting fills that square. The first test
 * covers the choice and the geometry, the others read back painted pixels.
 */
#include "DesignSystem/Components/CommitIconPainter.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace commit_icon_painter_tests {

using nemora::CommitIconPainter;
using Kind = CommitIconPainter::Kind;

TEST(CommitIconPainterTest, StashWinsOverMergeWhichWinsOverThePicture) {
    struct Case {
        bool stash, merge;
        Kind kind;
        int side;
    };
    // The centre of this cell is (19, 14) in whole pixels, so a 24 px icon has to cover x 8 to 31
    // and y 3 to 26.
    const QRect cell(0, 0, 40, 30);
    for (const Case& c : {Case{true, true, Kind::stash, 24}, Case{true, false, Kind::stash, 24},
                          Case{false, true, Kind::merge, 12}, Case{false, false, Kind::avatar, 24}}) {
        SCOPED_TRACE(::testing::Message() << c.stash << c.merge);
        EXPECT_EQ(CommitIconPainter::kind(c.stash, c.merge), c.kind);
        const QRect icon = CommitIconPainter::iconRect(cell, c.kind);
        EXPECT_EQ(icon.size(), QSize(c.side, c.side));
        EXPECT_EQ(icon.center(), cell.center());
    }
}

TEST(CommitIconPainterTest, MergeDotTakesTheAccentColour) {
    QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    CommitIconPainter::paint(painter, image.rect(), Kind::merge, Qt::blue, std::nullopt);
    painter.end();
    EXPECT_EQ(image.pixelColor(image.rect().center()), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(2, 2).alpha(), 0);
}

// Scaled pictures are kept; a second author's picture of the same size must
// not come out as the first one's.
TEST(CommitIconPainterTest, EachAuthorsPictureIsCutToACircle) {
    QImage canvas(40, 30, QImage::Format_ARGB32_Premultiplied);
    // Red comes back after blue, so a kept picture must be found again by its own identity and not
    // by being the latest one.
    for (const QColor& colour : {QColor(Qt::red), QColor(Qt::blue), QColor(Qt::red)}) {
        SCOPED_TRACE(colour.name().toStdString());
        // The picture is not square and is larger than the 24 px icon, so it has to be scaled and
        // cut to fit.
        QImage picture(128, 96, QImage::Format_ARGB32_Premultiplied);
        picture.fill(colour);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        // The green accent differs from both pictures, so falling back to it would fail the colour
        // check.
        CommitIconPainter::paint(painter, canvas.rect(), Kind::avatar, Qt::green, picture);
        painter.end();
        const QRect icon = CommitIconPainter::iconRect(canvas.rect(), Kind::avatar);
        EXPECT_EQ(canvas.pixelColor(icon.center()), colour);
        EXPECT_EQ(canvas.pixelColor(icon.topLeft()).alpha(), 0);
    }
}

}  // namespace commit_icon_painter_tests
