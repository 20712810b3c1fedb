#include "App/Coordinator/CoordinatorWorld.h"
#include "App/Shell/MainWindow.h"
#include "Tools/Screenshots/ScreenshotCatalog.h"
#include "Tools/Screenshots/ScreenshotWriter.h"

#include "DesignSystem/Tables/HoverTableView.h"
#include "DesignSystem/Tables/LineTableDelegate.h"
#include "DesignSystem/Tables/LineTableMetrics.h"
#include "Support/LineTableModel.h"

#include <QFile>
#include <QHBoxLayout>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <stdexcept>

namespace screenshot_writer_tests {

using namespace nemora;

TEST(ScreenshotWriterTest, NamesEveryScreenThatDidNotRenderAndKeepsGoing) {
    QTemporaryDir dir;
    nemora::testing::CoordinatorWorld world;
    AppRootView::Dependencies dependencies;
    dependencies.launchOnShow = false;
    dependencies.defaults = &world.defaults;
    MainWindow window(world.makeCoordinator(), std::move(dependencies));
    ScreenshotContext context{window, std::nullopt};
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
    HoverTableView* table = nullptr;
};

TEST(ScreenshotWriterTest, ALineTableRowDrawnWithItsNumberButNotItsTextIsAFailure) {
    QTemporaryDir dir;
    nemora::testing::CoordinatorWorld world;
    AppRootView::Dependencies dependencies;
    dependencies.launchOnShow = false;
    dependencies.defaults = &world.defaults;
    MainWindow window(world.makeCoordinator(), std::move(dependencies));
    ScreenshotContext context{window, std::nullopt};
    LineTableWindow drawn;
    LineTableWindow numbersOnly;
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

TEST(ScreenshotWriterTest, AFolderItCannotWriteIsAFailure) {
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    nemora::testing::CoordinatorWorld world;
    AppRootView::Dependencies dependencies;
    dependencies.launchOnShow = false;
    dependencies.defaults = &world.defaults;
    MainWindow window(world.makeCoordinator(), std::move(dependencies));
    ScreenshotContext context{window, std::nullopt};

    EXPECT_FALSE(ScreenshotWriter(dir.filePath(QStringLiteral("file/shots"))).write(screenshotCatalog(), context).isEmpty());
}

}  // namespace screenshot_writer_tests
