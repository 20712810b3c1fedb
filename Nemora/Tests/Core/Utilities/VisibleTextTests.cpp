#include "Core/Utilities/VisibleText.h"

#include <QTextDocument>

#include <gtest/gtest.h>

namespace visible_text_tests {

using namespace nemora;

TEST(VisibleTextTest, WritesOutWhatWouldReorderOrBreakARow) {
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("src/main.cpp"), QStringLiteral("src/main.cpp")},
        {QStringLiteral("\u202Etxt.exe"), QStringLiteral("\\u202Etxt.exe")},
        {QStringLiteral("Eve\u202Egnp.exe"), QStringLiteral("Eve\\u202Egnp.exe")},
        {QStringLiteral("a\u202A\u202B\u202C\u202Db"), QStringLiteral("a\\u202A\\u202B\\u202C\\u202Db")},
        {QStringLiteral("\u2066\u2067\u2068\u2069"), QStringLiteral("\\u2066\\u2067\\u2068\\u2069")},
        {QStringLiteral("\u200E\u200F\u061C"), QStringLiteral("\\u200E\\u200F\\u061C")},
        {QStringLiteral("a\nb.txt"), QStringLiteral("a\\nb.txt")},
        {QStringLiteral("a\r\nb\tc"), QStringLiteral("a\\r\\nb\\tc")},
        {QStringLiteral("a\u2028b\u2029c\u0085d\vf\f"), QStringLiteral("a\\u2028b\\u2029c\\u0085d\\vf\\f")},
        {QStringLiteral("bell\a esc\x1B del\x7F"), QStringLiteral("bell\\a esc\\033 del\\177")},
        // Letters of right-to-left scripts are no controls: they stay.
        {QStringLiteral("\u05E9\u05DC\u05D5\u05DD.txt"), QStringLiteral("\u05E9\u05DC\u05D5\u05DD.txt")},
        {QStringLiteral("<b>R&D</b> \\n"), QStringLiteral("<b>R&D</b> \\n")},
        {QString(), QString()},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(visibleText(input), expected) << input.toStdString();
}

TEST(VisibleTextTest, KeepsLineBreaksOfAMessageOnlyWhenAsked) {
    EXPECT_EQ(visibleText(QStringLiteral("one\ntwo\tthree\u202E"), LineBreaks::keep),
              QStringLiteral("one\ntwo\tthree\\u202E"));
    EXPECT_EQ(visibleText(QStringLiteral("one\u2028two"), LineBreaks::keep), QStringLiteral("one\\u2028two"));
}

TEST(VisibleTextTest, ToolTipsShowMarkupAsWritten) {
    // Qt shows a tooltip as markup when it looks like markup; read back as
    // markup, the tooltip must give the text as written, controls visible.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("<img src='/dev/zero'>"), QStringLiteral("<img src='/dev/zero'>")},
        {QStringLiteral("<a href='https://example.com'>sign in</a>"),
         QStringLiteral("<a href='https://example.com'>sign in</a>")},
        {QStringLiteral("Ann &lt;b&gt; R&amp;D"), QStringLiteral("Ann &lt;b&gt; R&amp;D")},
        {QStringLiteral("\u202Etxt.exe"), QStringLiteral("\\u202Etxt.exe")},
        {QStringLiteral("<!DOCTYPE html><p>x"), QStringLiteral("<!DOCTYPE html><p>x")},
    };
    for (const auto& [input, shown] : cases) {
        const QString tip = plainToolTip(input);
        QTextDocument document;
        if (Qt::mightBeRichText(tip)) {
            document.setHtml(tip);
        } else {
            document.setPlainText(tip);
        }
        EXPECT_EQ(document.toPlainText(), shown) << input.toStdString();
        EXPECT_FALSE(tip.contains(QStringLiteral("<img"))) << tip.toStdString();
        EXPECT_FALSE(tip.contains(QStringLiteral("<a "))) << tip.toStdString();
    }
    // A message keeps its lines.
    QTextDocument body;
    body.setHtml(plainToolTip(QStringLiteral("<b>one</b>\ntwo"), LineBreaks::keep));
    EXPECT_EQ(body.toPlainText(), QStringLiteral("<b>one</b>\ntwo"));
    // Text with nothing to escape is returned as it is.
    EXPECT_EQ(plainToolTip(QStringLiteral("Fetch Ctrl+L")), QStringLiteral("Fetch Ctrl+L"));
    EXPECT_EQ(plainToolTip(QString()), QString());
}

}  // namespace visible_text_tests
