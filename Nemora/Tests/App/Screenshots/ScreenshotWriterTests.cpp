/*
 * Runs ScreenshotWriter against a MainWindow and checks the list of failures it returns. One test
 * gives it hand-made scenes that fail in different ways, the other a target folder that cannot be
 * created. The CoordinatorWorld is declared before the window, so the coordinator and defaults the
 * window uses outlive it.
 */
#include "App/Screenshots/ScreenshotCatalog.h"
#include "App/Screenshots/ScreenshotWriter.h"
#include "App/Shell/MainWindow.h"
#include "App/Coordinator/CoordinatorWorld.h"

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <stdexcept>

// Named apart so that the unity build can join it with other tests.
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
    // The scenes return the addresses of these two widgets, so both must live until write has
    // returned. This one has no area to draw.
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
    // The good scene is last in the list, so its image exists only if the writer went on past all
    // three failures.
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("good.png"))));
}

TEST(ScreenshotWriterTest, AFolderItCannotWriteIsAFailure) {
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("file")));
    // Opening for writing creates the file, which then occupies the name a folder would need.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    nemora::testing::CoordinatorWorld world;
    AppRootView::Dependencies dependencies;
    dependencies.launchOnShow = false;
    dependencies.defaults = &world.defaults;
    MainWindow window(world.makeCoordinator(), std::move(dependencies));
    ScreenshotContext context{window, std::nullopt};

    // Since "file" is a plain file, no folder "shots" can exist below it. One reported failure is
    // enough to pass.
    EXPECT_FALSE(ScreenshotWriter(dir.filePath(QStringLiteral("file/shots"))).write(screenshotCatalog(), context).isEmpty());
}

}  // namespace screenshot_writer_tests
