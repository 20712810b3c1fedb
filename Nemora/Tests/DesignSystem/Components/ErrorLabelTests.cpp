#include "DesignSystem/Components/ErrorLabel.h"

#include "DesignSystem/DesignKit.h"

#include <gtest/gtest.h>

namespace error_label_tests {

using nemora::ErrorLabel;
namespace Color = nemora::DesignKit::Color;

// The form's appearance turns dark and back while the error shows: the text
// takes the red of each, not the one it was built with.
TEST(ErrorLabelTest, TextTakesTheSignalRedOfTheLiveAppearance) {
    QWidget form;
    QPalette light = form.palette();
    light.setColor(QPalette::Window, Qt::white);
    form.setPalette(light);
    auto* label = new ErrorLabel(&form);
    label->setText(QStringLiteral("<b>remote</b> refused"));
    const auto textColor = [&] { return label->palette().color(QPalette::WindowText); };
    EXPECT_EQ(textColor(), Color::red(light));
    EXPECT_EQ(label->textFormat(), Qt::PlainText);

    QPalette dark = light;
    dark.setColor(QPalette::Window, Qt::black);
    form.setPalette(dark);
    EXPECT_EQ(textColor(), Color::red(dark));
    EXPECT_NE(Color::red(dark), Color::red(light));

    form.setPalette(light);
    EXPECT_EQ(textColor(), Color::red(light));
}

}  // namespace error_label_tests
