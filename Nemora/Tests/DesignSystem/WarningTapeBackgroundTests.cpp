#include "DesignSystem/WarningTapeBackground.h"

#include "Core/Services/AppActivationMonitor.h"
#include "Support/ManualClock.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

namespace warning_tape_background_tests {

using nemora::WarningTapeBackground;
using nemora::testing::ManualClock;
using namespace std::chrono_literals;

namespace {

void setApplicationActive(bool active) {
    emit qApp->applicationStateChanged(active ? Qt::ApplicationActive : Qt::ApplicationInactive);
    ASSERT_EQ(nemora::AppActivationMonitor::shared().isActive(), active);
}

bool isFlat(const QImage& image, const QColor& color) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) != color) return false;
        }
    }
    return true;
}

}  // namespace

TEST(WarningTapeBackgroundTest, StripesMoveOnlyWhileActiveAndVisible) {
    ManualClock clock;
    const QColor base(Qt::red);
    WarningTapeBackground tape(base, Qt::black, clock);
    tape.resize(160, 24);

    setApplicationActive(false);
    tape.show();
    EXPECT_FALSE(tape.isAnimating());
    EXPECT_TRUE(isFlat(tape.grab().toImage(), base));

    setApplicationActive(true);
    EXPECT_TRUE(tape.isAnimating());
    const QImage striped = tape.grab().toImage();
    EXPECT_FALSE(isFlat(striped, base));
    clock.advance(250ms);
    EXPECT_NE(tape.grab().toImage(), striped);

    tape.hide();
    EXPECT_FALSE(tape.isAnimating());
}

}  // namespace warning_tape_background_tests
