/*
 * Clicks a copy button while HTML is on the clipboard and checks that its text replaces the old
 * content entirely.
 */
#include "DesignSystem/Components/CopyButton.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

namespace copy_button_tests {

TEST(CopyButtonTest, ReplacesTheClipboardWithPlainText) {
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    auto* mime = new QMimeData;
    mime->setHtml(QStringLiteral("<b>old</b>"));
    QGuiApplication::clipboard()->setMimeData(mime);
    // The angle brackets would be lost if the text were treated as markup.
    nemora::CopyButton button(QStringLiteral("Copy hash"), QStringLiteral("<0a1b2c>"));
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(), QStringLiteral("<0a1b2c>"));
    EXPECT_FALSE(data->hasHtml());
}

}  // namespace copy_button_tests
