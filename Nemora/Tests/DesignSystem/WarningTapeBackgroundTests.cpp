/*
 * Checks that the striped tape animates only while the application is active and the tape is
 * visible, and that a frame repaints nothing but the tape. Time comes from a manual clock, so a
 * frame falls due only when a test advances it. Activity is simulated by emitting Qt's own state
 * signal to a monitor shared by the process, so each test sets the state it starts from.
 */
#include "DesignSystem/WarningTapeBackground.h"

#include "Core/Services/AppActivationMonitor.h"
#include "Support/ManualClock.h"
#include "Support/TaskWait.h"
#include "Support/WindowPaintCounter.h"

#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>


namespace warning_tape_background_tests {

using nemora::WarningTapeBackground;
using nemora::testing::ManualClock;
using namespace std::chrono_literals;

namespace {

// The assertion confirms that the shared monitor followed the signal. A failure there returns from
// this helper only, and the calling test runs on.
void setApplicationActive(bool active) {
    emit qApp->applicationStateChanged(active ? Qt::ApplicationActive : Qt::ApplicationInactive);
    ASSERT_EQ(nemora::AppActivationMonitor::shared().isActive(), active);
}

// An image without pixels counts as flat.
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
    // While inactive the tape shows its plain base colour, not stripes standing still.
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

// Each frame of the clock repaints the tape alone, not the window beneath it
// nor its neighbour; inactive or hidden, no frame is due and nothing paints.
TEST(WarningTapeBackgroundTest, FramesRepaintOnlyTheTapeAndNoneAreDueWhileInactiveOrHidden) {
    ManualClock clock;
    setApplicationActive(true);
    QWidget window;
    window.resize(320, 200);
    auto* tape = new WarningTapeBackground(Qt::yellow, Qt::black, clock, &window);
    tape->setGeometry(0, 0, 320, 24);
    // A neighbour below the tape.
    (new QWidget(&window))->setGeometry(0, 24, 320, 176);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The first paint of the whole window is not a frame's.
    nemora::testing::drainEvents();
    nemora::testing::WindowPaintCounter paints(window, *tape);
    const auto frames = [&](int count) {
        for (int frame = 0; frame < count; ++frame) {
            // One interval at a time with events drained between, since Qt merges pending updates
            // into one paint. Ten frames then give ten paints.
            clock.advance(WarningTapeBackground::frameInterval);
            nemora::testing::drainEvents(2);
        }
    };

    frames(10);
    EXPECT_EQ(paints.partPaints, 10);
    EXPECT_EQ(paints.otherPaints, QStringList());

    const auto quiet = [&](const char* state) {
        SCOPED_TRACE(state);
        nemora::testing::drainEvents();
        // Reset after draining, so the repaint caused by the change of state itself is not
        // counted.
        paints.reset();
        EXPECT_EQ(clock.pendingTimerCount(), 0u);
        frames(10);
        EXPECT_EQ(paints.partPaints, 0);
        EXPECT_EQ(paints.otherPaints, QStringList());
    };
    setApplicationActive(false);
    quiet("inactive");
    // Active again, so that being hidden is the only thing left to stop the frames.
    setApplicationActive(true);
    window.hide();
    quiet("hidden");
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(tape->isAnimating());
}

}  // namespace warning_tape_background_tests
