/*
 * Checks a controller that keeps one floating button on a viewport and moves, relabels and hides
 * it as needed. Showing it again updates place and text, but tint and tooltip are applied again
 * only when they differ from the last values given. The second test covers clicks, which are
 * reported on press, and the destruction of the controller before the viewport.
 */
#include "DesignSystem/Components/HoverActionButtonController.h"

#include "DesignSystem/Components/HoverActionButton.h"
#include "Support/PaintedFill.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace hover_action_button_controller_tests {

using nemora::HoverActionButtonController;

TEST(HoverActionButtonControllerTest, ReusesOneButtonAndSkipsUnchangedTintAndTooltip) {
    QWidget viewport;
    viewport.resize(300, 200);
    HoverActionButtonController controller(&viewport);
    auto* button = controller.button();
    EXPECT_TRUE(button->isHidden());

    controller.show(QRect(10, 10, 40, 18), "+", Qt::green, "Stage line");
    EXPECT_EQ(button->geometry(), QRect(10, 10, 40, 18));
    EXPECT_EQ(nemora::testing::paintedFill(*button), QColor(Qt::green));
    EXPECT_EQ(button->toolTip(), "Stage line");
    EXPECT_FALSE(button->isHidden());

    // Marks that a second show with the same values does not reapply them.
    button->setToolTip("untouched");
    // Changed behind the controller's back. Since the next `show` leaves both marks alone, the
    // controller must compare with the values it was given last and not with the button's present
    // state.
    button->setBackgroundColor(Qt::black);
    controller.show(QRect(10, 30, 40, 18), "-", Qt::green, "Stage line");
    EXPECT_EQ(button->toolTip(), "untouched");
    EXPECT_EQ(nemora::testing::paintedFill(*button), QColor(Qt::black));
    EXPECT_EQ(button->text(), "-");
    EXPECT_EQ(button->geometry(), QRect(10, 30, 40, 18));

    controller.show(QRect(10, 50, 40, 18), "+", Qt::red, "Discard line");
    EXPECT_EQ(button->toolTip(), "Discard line");
    EXPECT_EQ(nemora::testing::paintedFill(*button), QColor(Qt::red));

    controller.hide();
    EXPECT_TRUE(button->isHidden());
    controller.show(QRect(0, 0, 40, 18), "+", Qt::red, "Discard line");
    // Hiding does not discard the button, so repeated hovering adds no further children to the
    // viewport.
    EXPECT_EQ(controller.button(), button);
    EXPECT_EQ(viewport.findChildren<nemora::HoverActionButton*>().size(), 1);
}

TEST(HoverActionButtonControllerTest, ActsOnPressAndIgnoresTheRelease) {
    QWidget viewport;
    viewport.resize(300, 200);
    viewport.show();
    auto controller = std::make_unique<HoverActionButtonController>(&viewport);
    int clicks = 0;
    QObject::connect(controller.get(), &HoverActionButtonController::clicked, [&] { ++clicks; });
    controller->show(QRect(10, 10, 40, 18), "+", Qt::green, "Stage line");

    QTest::mousePress(controller->button(), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    // The point (200, 200) lies outside the 40 by 18 button. An ordinary button would drop such a
    // click, but here the press has already counted, and the release must neither undo nor repeat
    // it.
    QTest::mouseRelease(controller->button(), Qt::LeftButton, {}, QPoint(200, 200));
    EXPECT_EQ(clicks, 1);

    // The button outlives a controller torn down before its viewport.
    QPointer button = controller->button();
    // The button belongs to the viewport and survives. The QPointer would turn null if it were
    // destroyed, and the press that follows must no longer reach the counter.
    controller.reset();
    ASSERT_TRUE(button);
    QTest::mousePress(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

}  // namespace hover_action_button_controller_tests
