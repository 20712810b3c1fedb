/*
 * Checks ref chips on two levels. The painter's static functions turn type, sync state and style
 * into icons, text, colours and padding, while the view adds a loading spinner and a cross-fade
 * between states. Painted results are read back as single pixels from off-screen images. The fade
 * runs on a manual clock, so its start, middle and end can each be examined without waiting.
 */
#include "DesignSystem/Components/RefView.h"

#include "DesignSystem/AccentSpinner.h"
#include "DesignSystem/DesignKit.h"
#include "DesignSystem/ViewEnvironment.h"

#include "Support/ManualClock.h"

#include <QImage>
#include <QPalette>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace ref_view_tests {

using kelvane::GitRef;
using kelvane::RefType;
using nemora::RefChipPainter;
using nemora::RefView;
using Style = RefChipPainter::Style;
using namespace std::chrono_literals;

namespace {

// The empty render flags leave out child widgets and the window background, so samples show the
// chip's own painting and not, for instance, the spinner.
QImage rendered(QWidget& view) {
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    view.render(&image, {}, {}, QWidget::RenderFlags());
    return image;
}

}  // namespace

TEST(RefChipPainterTest, PresenceIconsFollowTheTypeAndSync) {
    const QString local = "display", remote = "antenna.radiowaves.left.and.right";
    struct Case {
        RefType type;
        bool synced;
        QStringList icons;
    };
    // A synced branch shows both places, local first, whichever side it was listed from. A synced
    // tag switches to the filled symbol and adds the remote one, and a stash shows nothing in
    // either state.
    for (const Case& c : {Case{RefType::localBranch, false, {local}}, Case{RefType::localBranch, true, {local, remote}},
                          Case{RefType::remoteBranch, false, {remote}},
                          Case{RefType::remoteBranch, true, {local, remote}}, Case{RefType::tag, false, {"tag"}},
                          Case{RefType::tag, true, {"tag.fill", remote}}, Case{RefType::stash, false, {}},
                          Case{RefType::stash, true, {}}}) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.type) << c.synced);
        EXPECT_EQ(RefChipPainter::presenceIcons(c.type, c.synced), c.icons);
    }
}

TEST(RefChipPainterTest, ShowsRemoteBranchesWithoutTheirRemote) {
    RefChipPainter::Chip chip;
    // The part up to the first slash is dropped for remote branches alone: `origin/feature/x`
    // loses `origin/`, while the local `feature/x` keeps its slash and its prefix.
    chip.ref = GitRef("origin/feature/x", "a", RefType::remoteBranch);
    EXPECT_EQ(RefChipPainter::text(chip), "feature/x");
    chip.ref = GitRef("feature/x", "a", RefType::localBranch);
    EXPECT_EQ(RefChipPainter::text(chip), "feature/x");
}

TEST(RefChipPainterTest, StylesChooseColoursPaddingAndMark) {
    const QColor accent(10, 132, 255);
    struct Case {
        Style style;
        bool loading;
        QColor foreground;
        QColor tint;
        int leading;
        QString mark;
    };
    // A leading mark comes with a tighter left padding of 6 instead of 8. Loading swaps the
    // checkmark for the spinner without moving anything, so the chip does not jump when loading
    // starts or ends.
    for (const Case& c : {Case{Style::regular, false, Qt::white, QColor(142, 142, 147), 8, ""},
                          Case{Style::checkedOut, false, Qt::white, accent, 6, "checkmark.circle.fill"},
                          Case{Style::checkedOut, true, Qt::white, accent, 6, "spinner"},
                          Case{Style::deleted, false, QColor(255, 45, 85), nemora::DesignKit::Color::red(), 8, ""}}) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.style) << c.loading);
        RefChipPainter::Chip chip;
        chip.style = c.style;
        chip.isLoading = c.loading;
        EXPECT_EQ(RefChipPainter::foreground(c.style), c.foreground);
        const QColor tint = RefChipPainter::tint(c.style, accent, false);
        // `rgb()` ignores the alpha, so the colour is compared here and the 0.9 opacity on its own
        // below, with room for rounding.
        EXPECT_EQ(tint.rgb(), c.tint.rgb());
        EXPECT_NEAR(tint.alphaF(), 0.9, 0.01);
        EXPECT_EQ(RefChipPainter::padding(c.style), QMargins(c.leading, 4, 8, 4));
        EXPECT_EQ(RefChipPainter::leadingSymbol(chip), c.mark);
    }
    EXPECT_NE(RefChipPainter::tint(Style::regular, accent, true).rgb(),
              RefChipPainter::tint(Style::regular, accent, false).rgb());
}

// The name is painted white, so the capsule under it must stay dark enough
// over a light window, whichever background style paints it.
TEST(RefChipPainterTest, WhiteNamesStayReadableOnEveryChipOverALightWindow) {
    // Relative luminance as WCAG defines it: each channel is made linear and then weighted. The
    // weights add up to 1, so white gives 1 and black 0.
    const auto luminance = [](QColor c) {
        const auto channel = [](qreal v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    QPalette light;
    light.setColor(QPalette::Window, Qt::white);
    for (const Style style : {Style::regular, Style::checkedOut}) {
        for (const bool reduceGlass : {false, true}) {
            for (const auto background : {RefChipPainter::BackgroundStyle::glass, RefChipPainter::BackgroundStyle::solid}) {
                SCOPED_TRACE(::testing::Message() << static_cast<int>(style) << reduceGlass << static_cast<int>(background));
                RefChipPainter::Chip chip;
                chip.ref = GitRef("main", "a", RefType::localBranch);
                chip.style = style;
                chip.accentColor = QColor(10, 132, 255);
                chip.backgroundStyle = background;
                QImage image(120, 30, QImage::Format_ARGB32_Premultiplied);
                // White is the hardest ground for white text, because the translucent capsule lets
                // some of it shine through.
                image.fill(Qt::white);
                {
                    // The inner block ends the painter before the pixel is read.
                    QPainter painter(&image);
                    RefChipPainter::paintBackground(painter, QRect(0, 0, 120, 24), chip, light, reduceGlass);
                }
                const QColor under = image.pixelColor(60, 12);
                // White has luminance 1, so 1.05 is the upper term of the contrast ratio. A ratio
                // of at least 2.5 allows the capsule a luminance of at most 1.05 / 2.5 - 0.05 =
                // 0.37.
                EXPECT_GE(1.05 / (luminance(under) + 0.05), 2.5) << under.name().toStdString();
            }
        }
    }
}

TEST(RefViewTest, WithoutARefTakesNoSpaceAndDrawsNothing) {
    RefView view;
    EXPECT_EQ(view.sizeHint(), QSize(0, 0));
    // The view is given a size despite its empty hint, so that drawing nothing is tested on a real
    // area.
    view.resize(80, 24);
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    view.render(&image, {}, {}, QWidget::RenderFlags());
    // The blank image has the same size and format, so any pixel painted by the view makes the two
    // differ.
    EXPECT_EQ(image, [&] {
        QImage blank(view.size(), QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::transparent);
        return blank;
    }());

    view.setRef(GitRef("main", "a", RefType::localBranch));
    EXPECT_GT(view.sizeHint().width(), 0);
    view.setStyle(Style::checkedOut);
    view.setLoading(true);
    const auto* spinner = view.findChild<nemora::AccentSpinner*>();
    ASSERT_NE(spinner, nullptr);
    // The view itself is never shown, so `isVisible()` would be false in any case; `isVisibleTo`
    // asks whether the spinner would show along with its parent.
    EXPECT_TRUE(spinner->isVisibleTo(&view));
    // This is the left padding of the checked out style, so the spinner takes the place of the
    // checkmark.
    EXPECT_EQ(spinner->geometry().left(), 6);
    // Loading is still set, yet without a ref the spinner has to go as well.
    view.setRef(std::nullopt);
    EXPECT_FALSE(spinner->isVisibleTo(&view));
}

TEST(RefViewTest, ChangesOfStateCrossFadeAndResizeOnlyOnView) {
    nemora::testing::ManualClock clock;
    RefView view(nullptr, clock);
    view.setRef(GitRef("main", "a", RefType::localBranch));
    view.setSynced(false);
    EXPECT_FALSE(view.isAnimating()) << "set up before it is shown";
    view.show();
    view.resize(view.sizeHint());
    // In the empty leading mark, clear of text and rim.
    const QPoint probe(RefChipPainter::padding(Style::regular).left() + 2, view.height() / 2);
    // The colour and width before the change are the reference for the start of the fade.
    const QColor regular = rendered(view).pixelColor(probe);
    const int narrow = view.sizeHint().width();

    // Two changes in a row: syncing adds an icon and so width, and the deleted style changes the
    // colour at the probe.
    view.setSynced(true);
    view.setStyle(Style::deleted);
    EXPECT_TRUE(view.isAnimating());
    // No time has passed yet, so the fade must start from exactly the old width and colour; a jump
    // here would be visible as a flicker.
    EXPECT_EQ(view.sizeHint().width(), narrow);
    EXPECT_EQ(rendered(view).pixelColor(probe), regular);
    // Far enough into the fade for colour and width to have moved, but not yet at its end, as the
    // last check confirms.
    clock.advance(48ms);
    const QColor between = rendered(view).pixelColor(probe);
    EXPECT_NE(between, regular);
    EXPECT_GT(view.sizeHint().width(), narrow) << "a second presence icon widens it";
    clock.advance(1s);
    EXPECT_FALSE(view.isAnimating());
    EXPECT_EQ(clock.pendingTimerCount(), 0u);

    // A second view is brought straight to the final state without being shown, and so without a
    // fade. The animated view must end up with the same size and colour.
    RefView settled;
    settled.setRef(GitRef("main", "a", RefType::localBranch));
    settled.setSynced(true);
    settled.setStyle(Style::deleted);
    settled.resize(settled.sizeHint());
    EXPECT_EQ(view.sizeHint(), settled.sizeHint());
    view.resize(view.sizeHint());
    EXPECT_EQ(rendered(view).pixelColor(probe), rendered(settled).pixelColor(probe));
    // Together with the check against `regular`, this shows that the middle sample was a true
    // blend and not one of the two end states.
    EXPECT_NE(between, rendered(settled).pixelColor(probe));
}

}  // namespace ref_view_tests
