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

TEST(VisibleTextTest, WritesOutCharactersDrawnAsNothing) {
    // Each would make a name read as another ("ma?in" as "main").
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("README\u200B.md"), QStringLiteral("README\\u200B.md")},
        {QStringLiteral("ma\u200Cin"), QStringLiteral("ma\\u200Cin")},
        {QStringLiteral("ma\u200Din"), QStringLiteral("ma\\u200Din")},
        {QStringLiteral("\u2060\u2061\u2062\u2063\u2064main"),
         QStringLiteral("\\u2060\\u2061\\u2062\\u2063\\u2064main")},
        {QStringLiteral("\uFEFFmain"), QStringLiteral("\\uFEFFmain")},
        {QStringLiteral("ma\u00ADin"), QStringLiteral("ma\\u00ADin")},
        {QStringLiteral("ma\u180Ein"), QStringLiteral("ma\\u180Ein")},
        {QStringLiteral("main\U000E0041\U000E007F"), QStringLiteral("main\\U000E0041\\U000E007F")},
        // A joiner with nothing to join on either side.
        {QStringLiteral("\u200Dmain\u200C"), QStringLiteral("\\u200Dmain\\u200C")},
        // A joiner between Arabic letters that do not join that way.
        {QStringLiteral("\u0627\u200C\u0628"), QStringLiteral("\u0627\\u200C\u0628")},
        // A lone surrogate (an ill-formed byte of a path) is kept as it is.
        {QStringLiteral("a") + QChar(0xDC80) + QStringLiteral("\u200B"),
         QStringLiteral("a") + QChar(0xDC80) + QStringLiteral("\\u200B")},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(visibleText(input), expected) << input.toStdString();
}

TEST(VisibleTextTest, KeepsJoinersWhereAScriptNeedsThem) {
    const QString cases[] = {
        // Persian: a non-joiner between two joining letters ("mi-khaham").
        QStringLiteral("\u0645\u06CC\u200C\u062E\u0648\u0627\u0645"),
        // ...with a vowel mark between the letter and the non-joiner.
        QStringLiteral("\u0628\u064E\u200C\u0628"),
        // Devanagari: a joiner and a non-joiner after a virama.
        QStringLiteral("\u0915\u094D\u200D\u0937"),
        QStringLiteral("\u0915\u094D\u200C\u0937"),
        // Emoji sequences: family, a skin-toned and a coloured one.
        QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"),
        QStringLiteral("\U0001F469\U0001F3FD\u200D\U0001F4BB"),
        QStringLiteral("\u2764\uFE0F\u200D\U0001F525"),
    };
    for (const QString& input : cases) EXPECT_EQ(visibleText(input), input) << input.toStdString();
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
