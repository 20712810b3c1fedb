#include "DesignSystem/GlassBackground.h"

#include "DesignSystem/MaterialBackground.h"
#include "DesignSystem/ViewEnvironment.h"

#include <gtest/gtest.h>

#include <memory>

namespace glass_background_tests {

using nemora::GlassBackground;
using nemora::MaterialBackground;
using nemora::ViewEnvironment;

namespace {

// A pane of the given kind, tinted red, filling a 200×60 parent.
template <typename Pane>
std::unique_ptr<QWidget> tintedPane(Pane*& pane) {
    auto root = std::make_unique<QWidget>();
    root->resize(200, 60);
    pane = new Pane(root.get());
    pane->setGeometry(root->rect());
    pane->setTint(QColor(Qt::red));
    return root;
}

}  // namespace

TEST(GlassBackgroundTest, ReducedGlassPaintsTheMaterialPaneInstead) {
    GlassBackground* glass = nullptr;
    const auto glassRoot = tintedPane(glass);
    MaterialBackground* material = nullptr;
    const auto materialRoot = tintedPane(material);

    // No settings above: never reduced.
    EXPECT_FALSE(glass->isReduced());
    const QImage clear = glass->grab().toImage();

    ViewEnvironment::of(glassRoot.get()).setReduceGlass(true);
    EXPECT_TRUE(glass->isReduced());
    const QImage reduced = glass->grab().toImage();
    const QImage materialPicture = material->grab().toImage();
    EXPECT_EQ(reduced, materialPicture);
    EXPECT_NE(clear, reduced);

    // The material: mostly the tint inside, a gray rim at the edge.
    const QColor inside = materialPicture.pixelColor(100, 30);
    EXPECT_GT(inside.red(), 200);
    EXPECT_LT(inside.green(), 90);
    const QColor rim = materialPicture.pixelColor(100, 0);
    EXPECT_GT(rim.green(), inside.green());
}

}  // namespace glass_background_tests
