/*
 * Checks the colours of selected table rows by grabbing pixels from views on screen and comparing
 * them with a fill blended by hand over the colour of an unselected row. The fixture applies an
 * accent before each test and puts the application palette back afterwards, because that palette
 * belongs to the whole process. Activation decides which colour is expected, so each test waits
 * for its window to become active before it grabs anything.
 */
#include "DesignSystem/Tables/TableSelectionStyle.h"
#include "Support/TaskWait.h"

#include <QApplication>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace table_selection_style_tests {

using namespace nemora;

namespace {

// Blends each channel by the fill's alpha and ignores the base's, giving an opaque colour. The
// accent (200, 40, 40) at 0.4 over white gives 200 * 0.4 + 255 * 0.6 = 233 for red and 169 for
// green and blue.
QColor over(const QColor& fill, const QColor& base) {
    const double a = fill.alphaF();
    auto mix = [a](int top, int bottom) { return qRound(top * a + bottom * (1 - a)); };
    return QColor(mix(fill.red(), base.red()), mix(fill.green(), base.green()), mix(fill.blue(), base.blue()));
}

bool near(const QColor& actual, const QColor& expected) {
    return std::abs(actual.red() - expected.red()) <= 2 && std::abs(actual.green() - expected.green()) <= 2 &&
           std::abs(actual.blue() - expected.blue()) <= 2;
}

// A plain table of the process (not a line table), its first row selected, in a window of its own.
struct Window {
    // Row 0 is selected and row 1 stays plain, so one grab of each gives the fill and its
    // backdrop. At 200 wide, windows placed at 0 and 300 do not overlap.
    explicit Window(int x) {
        model.appendRow(new QStandardItem());
        model.appendRow(new QStandardItem());
        view.setModel(&model);
        view.setGeometry(x, 0, 200, 120);
        view.selectRow(0);
        view.show();
    }

    // The middle of a row: the style may shade a selection slightly towards its edges.
    QColor pixelInRow(int row) {
        return view.viewport()->grab().toImage().pixelColor(5, view.rowViewportPosition(row) + view.rowHeight(row) / 2);
    }
    QColor selectedPixel() { return pixelInRow(0); }
    QColor basePixel() { return pixelInRow(1); }

    // Declared before the view, so it is destroyed after it; the view does not own its model.
    QStandardItemModel model;
    QTableView view;
};

class TableSelectionStyleTests : public ::testing::Test {
protected:
    void SetUp() override { TableSelectionStyle::applyAccentSelection(QColor(200, 40, 40)); }
    void TearDown() override { QApplication::setPalette(savedPalette); }

    // Read while the fixture is constructed, which is before SetUp applies the accent.
    QPalette savedPalette = QApplication::palette();
};

TEST_F(TableSelectionStyleTests, SelectionsUseTheAccentInTheActiveWindowAndTheTertiaryColourElsewhere) {
    Window active(0);
    Window inactive(300);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&inactive.view));
    active.view.activateWindow();
    active.view.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&active.view));
    ASSERT_FALSE(inactive.view.isActiveWindow());

    const QColor base = active.basePixel();
    QColor accent(200, 40, 40);
    accent.setAlphaF(0.4f);
    EXPECT_TRUE(near(active.selectedPixel(), over(accent, base))) << qPrintable(active.selectedPixel().name());
    const QColor tertiary = TableSelectionStyle::tertiaryLabelColor(QApplication::palette());
    EXPECT_TRUE(near(inactive.selectedPixel(), over(tertiary, inactive.basePixel())))
        << qPrintable(inactive.selectedPixel().name());
}

TEST_F(TableSelectionStyleTests, AnAccentChangeRepaintsOpenViewsWithoutTouchingTheirModels) {
    Window window(0);
    window.view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window.view));
    // Paints left over from showing and activating the window must not count as the repaint under
    // test.
    nemora::testing::drainEvents();
    int paints = 0;
    struct PaintCounter : QObject {
        explicit PaintCounter(int& count) : count(count) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) ++count;
            // False lets the paint go on to the viewport, so the pixels grabbed later are real.
            return false;
        }
        int& count;
    } counter(paints);
    window.view.viewport()->installEventFilter(&counter);
    QSignalSpy resets(&window.model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&window.model, &QAbstractItemModel::dataChanged);

    TableSelectionStyle::updateAccentSelection(QColor(30, 160, 60));
    nemora::testing::drainEvents();

    EXPECT_GT(paints, 0);
    EXPECT_EQ(resets.count() + changes.count(), 0);
    QColor accent(30, 160, 60);
    accent.setAlphaF(0.4f);
    EXPECT_TRUE(near(window.selectedPixel(), over(accent, window.basePixel()))) << qPrintable(window.selectedPixel().name());
    EXPECT_EQ(TableSelectionStyle::accentColor(), QColor(30, 160, 60));
}

}  // namespace

}  // namespace table_selection_style_tests
