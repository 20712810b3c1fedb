/*
 * Runs ScreenshotWriter over small hand-made scenes and checks the failure strings that write()
 * returns and the PNG files left in a temporary folder. A scene is a name, a function returning
 * the widget to photograph and, optionally, a function to run afterwards. The fixture supplies the
 * context passed to those functions. Helper widgets build the harder cases: a table that loses its
 * text and a picture that is still changing when the writer receives it.
 */
#include "App/Coordinator/CoordinatorWorld.h"
#include "App/Shell/MainWindow.h"
#include "Tools/Screenshots/ScreenshotCatalog.h"
#include "Tools/Screenshots/ScreenshotWriter.h"

#include "DesignSystem/Tables/HoverTableView.h"
#include "DesignSystem/Tables/LineTableDelegate.h"
#include "DesignSystem/Tables/LineTableMetrics.h"
#include "Support/LineTableModel.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace screenshot_writer_tests {

using namespace nemora;

// The main window the scenes are given, showing nothing, and a folder.
class ScreenshotWriterTest : public ::testing::Test {
protected:
    // The result keeps a pointer into `world`, so `world` has to outlive the window built from it.
    static AppRootView::Dependencies quiet(nemora::testing::CoordinatorWorld& world) {
        AppRootView::Dependencies dependencies;
        dependencies.launchOnShow = false;
        dependencies.defaults = &world.defaults;
        return dependencies;
    }

    // Declaration order matters: `window` is built from `world`, and `context` from `window`.
    // Destruction runs in reverse, so each goes before what it was built from.
    QTemporaryDir dir;
    nemora::testing::CoordinatorWorld world;
    MainWindow window{world.makeCoordinator(), quiet(world)};
    ScreenshotContext context{window, std::nullopt};
};

// The good scene comes last, so its file proves that neither a null widget, a zero size nor an
// exception ends the run.
TEST_F(ScreenshotWriterTest, NamesEveryScreenThatDidNotRenderAndKeepsGoing) {
    QWidget empty;
    empty.resize(0, 0);
    QWidget good;
    good.resize(40, 30);
    const std::vector<ScreenshotScene> scenes{
        {QStringLiteral("nothing"), [](ScreenshotContext&) -> QWidget* { return nullptr; }},
        {QStringLiteral("empty"), [&](ScreenshotContext&) -> QWidget* { return &empty; }},
        {QStringLiteral("throws"), [](ScreenshotContext&) -> QWidget* { throw std::runtime_error("no data"); }},
        {QStringLiteral("good"), [&](ScreenshotContext&) -> QWidget* { return &good; }},
    };

    const QStringList failures = ScreenshotWriter(dir.path()).write(scenes, context);

    ASSERT_EQ(failures.size(), 3) << failures.join('\n').toStdString();
    EXPECT_TRUE(failures[0].startsWith(QStringLiteral("nothing:")));
    EXPECT_TRUE(failures[1].startsWith(QStringLiteral("empty:")));
    EXPECT_EQ(failures[2], QStringLiteral("throws: no data"));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("good.png"))));
}

// Paints a line table's numbers but leaves its text out, as a pane that
// takes its visible area for somewhere else does.
class NumbersOnlyDelegate final : public LineTableDelegate {
public:
    using LineTableDelegate::LineTableDelegate;
    // Skips the last column. With the two columns of LineTableWindow, column 0 passes 0 < 1 and is
    // painted, while column 1 stays blank.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (index.column() < index.model()->columnCount() - 1) LineTableDelegate::paint(painter, option, index);
    }
};

// A window with a line table right of a wide empty column: number and text
// per row, the last row a blank line.
struct LineTableWindow {
    LineTableWindow() {
        auto* row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        auto* sidebar = new QWidget(&window);
        sidebar->setFixedWidth(600);
        row->addWidget(sidebar);
        table = new HoverTableView(16, &window);
        row->addWidget(table, 1);
        // The blank third row has no text to lose, so a table that paints only numbers has two
        // faulty rows, not three.
        model.setRows({{{QStringLiteral("1"), QStringLiteral("int main(void) {")}, std::nullopt},
                       {{QStringLiteral("2"), QStringLiteral("    return 0;")}, std::nullopt},
                       {{QStringLiteral("3"), QString()}, std::nullopt}});
        table->setModel(&model);
        table->setColumnWidth(0, 40);
        window.resize(1100, 200);
        window.show();
        LineTableMetrics::resizeLastColumn(*table, 40, 20);
    }
    QWidget window;
    LineTableModel model{2};
    // Owned by `window` through Qt's parent link, so it is not deleted here.
    HoverTableView* table = nullptr;
};

TEST_F(ScreenshotWriterTest, ALineTableRowDrawnWithItsNumberButNotItsTextIsAFailure) {
    LineTableWindow drawn;
    LineTableWindow numbersOnly;
    // setItemDelegate() does not take ownership; the table passed as parent deletes the delegate.
    numbersOnly.table->setItemDelegate(new NumbersOnlyDelegate(numbersOnly.table));
    const std::vector<ScreenshotScene> scenes{
        {QStringLiteral("drawn"), [&](ScreenshotContext&) -> QWidget* { return &drawn.window; }},
        {QStringLiteral("numbers-only"), [&](ScreenshotContext&) -> QWidget* { return &numbersOnly.window; }},
    };

    const QStringList failures = ScreenshotWriter(dir.path()).write(scenes, context);

    ASSERT_EQ(failures.size(), 1) << failures.join('\n').toStdString();
    EXPECT_TRUE(failures[0].startsWith(QStringLiteral("numbers-only: 2 line table rows"))) << failures[0].toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("numbers-only.png")))) << "written to be looked at";
}

// Fades from white to black as the branch popover reveals its chips:
// repainted every frame, unchanged for the first 100 ms, black after 300.
class FadingWidget final : public QWidget {
public:
    FadingWidget() {
        resize(40, 30);
        connect(&frames_, &QTimer::timeout, this, [this] {
            // Asking for the repaint before the check means the tick that stops the timer still
            // leads to a last frame, at 300 ms or later and so fully black.
            update();
            if (elapsed_.elapsed() >= 300) frames_.stop();
        });
    }
    void start() {
        elapsed_.start();
        frames_.start(16);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const qint64 ms = elapsed_.isValid() ? elapsed_.elapsed() : 0;
        // The clamp holds the fade between 100 and 300 ms. At 50 ms the shade is 255, at 200 ms it
        // is 255 - 255 * 100 / 200 = 128, and from 300 ms on it is 0.
        const int shade = 255 - static_cast<int>(255 * std::clamp<qint64>(ms - 100, 0, 200) / 200);
        QPainter(this).fillRect(rect(), QColor(shade, shade, shade));
    }

private:
    QTimer frames_;
    QElapsedTimer elapsed_;
};

// Two equal frames do not prove that motion has ended: during the first 100 ms every frame is
// white although the timer keeps repainting. A picture taken on that evidence would fail the check
// for black.
TEST_F(ScreenshotWriterTest, TakesAScreenOnceItsMotionEndedThenFinishesIt) {
    FadingWidget fading;
    QStringList finished;
    const std::vector<ScreenshotScene> scenes{
        {QStringLiteral("fading"),
         [&](ScreenshotContext&) -> QWidget* {
             fading.show();
             fading.start();
             return &fading;
         },
         [&](ScreenshotContext&) {
             finished << QStringLiteral("fading");
             fading.hide();
         }},
    };

    EXPECT_TRUE(ScreenshotWriter(dir.path()).write(scenes, context).isEmpty());

    const QImage picture(dir.filePath(QStringLiteral("fading.png")));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.pixelColor(picture.rect().center()), QColor(Qt::black)) << "taken mid-motion";
    EXPECT_EQ(finished, QStringList{QStringLiteral("fading")});
}

// An ordinary file stands where the parent folder would have to be, so `file/shots` cannot be
// created whatever rights the user running the test has.
TEST_F(ScreenshotWriterTest, AFolderItCannotWriteIsAFailure) {
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    EXPECT_FALSE(ScreenshotWriter(dir.filePath(QStringLiteral("file/shots"))).write(screenshotCatalog(), context).isEmpty());
}

}  // namespace screenshot_writer_tests
