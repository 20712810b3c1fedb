/*
 * Paints sidebar row backgrounds into a small transparent image and reads single pixels back, once
 * for each combination of selection, hover and custom fill. Selection wins over hover, and a row's
 * own background wins over the accent colour. The label colours are checked separately, without
 * painting.
 */
#include "DesignSystem/SidebarItemStyle.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace sidebar_item_style_tests {

using nemora::SidebarItemStyle;

TEST(SidebarItemStyleTest, SelectionFillsAndHoverShowsOnlyOnUnselectedRows) {
    const QColor accent(Qt::blue);
    const QColor custom(Qt::green);
    const QPalette palette = QApplication::palette();
    // Taken from the style itself, so the cases check when the hover colour shows, not which
    // colour it is.
    const QColor hover = SidebarItemStyle::hoverColor(palette);
    const struct {
        const char* name;
        bool isSelected;
        bool isHovered;
        std::optional<QBrush> selectedBackground;
        QColor centre;  // transparent: nothing painted
    } cases[] = {
        {"idle", false, false, std::nullopt, Qt::transparent},
        {"hovered", false, true, std::nullopt, hover},
        {"selected", true, false, std::nullopt, accent},
        {"selected and hovered", true, true, std::nullopt, accent},
        {"selected with its own background", true, true, QBrush(custom), custom},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        SidebarItemStyle style{.isSelected = testCase.isSelected, .selectedBackground = testCase.selectedBackground};
        QImage row(120, 28, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels; without the fill, the checks for unpainted
        // areas would read garbage.
        row.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the image is read.
            QPainter painter(&row);
            style.paintBackground(painter, QRectF(row.rect()), testCase.isHovered, accent, palette);
        }
        const QColor centre = row.pixelColor(60, 14);
        // Compared as 8-bit values, because QColor equality also compares the colour spec and
        // 16-bit components.
        EXPECT_EQ(centre.rgba(), testCase.centre.rgba());
        // The 8-point rounding leaves the very corner empty.
        EXPECT_EQ(row.pixelColor(0, 0).alpha(), 0);
    }

    // A selected row's label is white unless told otherwise; others use the text colour.
    EXPECT_EQ(SidebarItemStyle{.isSelected = true}.foreground(palette).color(), QColor(Qt::white));
    EXPECT_EQ(SidebarItemStyle{}.foreground(palette).color(), palette.color(QPalette::WindowText));
}

}  // namespace sidebar_item_style_tests
