/*
 * Checks the reveal of generated text on three levels: the arithmetic of lines and durations, the
 * painted mask, and the widget's timeline on a manual clock. The estimated line count sets the
 * duration, and the lines run in the last two thirds of it. In the widget, state() holds the
 * values being headed for and presentation() those on screen at the moment, so the tests read
 * both. The timeline starts with show(), restarts with a new text and stops on hiding or
 * destruction.
 */
#include "DesignSystem/GeneratedText/GeneratedTextReveal.h"

#include "DesignSystem/GeneratedText/GeneratedContentHandoff.h"
#include "DesignSystem/GeneratedText/GeneratedTextRevealMask.h"
#include "DesignSystem/GeneratedText/LineByLineRevealRenderer.h"
#include "Support/ManualClock.h"

#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace generated_text_reveal_tests {

using namespace nemora;
using nemora::testing::ManualClock;
using namespace std::chrono_literals;

namespace {

QString repeated(const QString& piece, int count) {
    QString text;
    for (int i = 0; i < count; ++i) text += piece;
    return text;
}

TEST(GeneratedTextRevealTest, EstimatesCountUserPerceivedCharacters) {
    // Several code points that show as one character; counting code units or code points would
    // make the line estimate too high.
    const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    // One short of the 58 characters that fit a line: one more character still gives 1 line, two
    // more give 2.
    const QString a57 = repeated("a", 57);
    struct Case {
        const char* name;
        QString text;
        int lines;
        double duration;
    };
    // Each line feed ends a line, and each line takes one row per 58 characters begun, at least
    // one: 117 = 58 + 58 + 1 gives 3. A CRLF pair counts as a single character that is not a line
    // feed, so it splits nothing. The two longest cases lie 20 lines and 0.84 s apart, which is
    // 0.042 s a line; the short ones get the minimum of 0.7 s.
    const Case cases[] = {
        {"empty", "", 1, 0.7},
        {"58 characters", repeated("a", 58), 1, 0.7},
        {"59 characters", repeated("a", 59), 2, 0.7},
        {"117 characters", repeated("a", 117), 3, 0.7},
        {"empty line between", "one\n\ntwo", 3, 0.7},
        {"trailing line feed", "one\n", 2, 0.7},
        {"CRLF is one character and ends no line", a57 + "\r\n", 1, 0.7},
        {"CRLF-separated lines are one line", "one\r\ntwo\r\nthree", 1, 0.7},
        {"an emoji sequence is one character", a57 + family, 1, 0.7},
        {"two emoji sequences", a57 + family + family, 2, 0.7},
        {"combining mark", repeated("e\u0301", 58), 1, 0.7},
        {"10 lines", repeated("line\n", 9) + "line", 10, 0.798},
        {"30 lines", repeated("line\n", 29) + "line", 30, 1.638},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GeneratedTextReveal::estimatedLineCount(c.text), c.lines);
        EXPECT_NEAR(GeneratedTextReveal::duration(c.text), c.duration, 1e-9);
    }
}

TEST(GeneratedTextRevealTest, LinesAreStaggeredAndTintedInTurn) {
    const auto& style = GeneratedTextRevealStyle::standard();
    // 0.467 s is about two thirds of the 0.7 s minimum, the same share that the timeline test
    // below gives the lines.
    LineByLineRevealRenderer renderer{0, 0.467, style, style.accentColors};
    // Each line starts a tenth of a line's duration after the one before. For three lines d + 2 ×
    // 0.1d = 0.467, so d = 0.389 and the step is 0.039.
    EXPECT_NEAR(renderer.elementDuration(3), 0.389, 5e-4);
    EXPECT_NEAR(renderer.lineStart(0, 3), 0, 1e-9);
    EXPECT_NEAR(renderer.lineStart(1, 3), 0.039, 5e-4);
    EXPECT_NEAR(renderer.lineStart(2, 3), 0.078, 5e-4);
    // The last line settles exactly at the end.
    EXPECT_NEAR(renderer.lineStart(2, 3) + renderer.elementDuration(3), 0.467, 1e-9);
    // Four lines in 0.05 s would get 0.05 / 1.3 = 0.038 s each; the duration of a line is held at
    // 0.1 s or more.
    EXPECT_EQ(LineByLineRevealRenderer({0, 0.05, style, {}}).elementDuration(4), 0.1);

    // A line starts 0.45 of its height low, overshoots its place and rests there.
    EXPECT_EQ(renderer.translation(9, 0.389, 0), 9);
    EXPECT_EQ(renderer.translation(9, 0.389, 0.389), 0);
    // Positive offsets lie below the resting place, so a negative value found in these 5 ms steps
    // means that the line rose above it.
    double lowest = 9;
    for (double t = 0; t < 0.389; t += 0.005) lowest = std::min(lowest, renderer.translation(9, 0.389, t));
    EXPECT_LT(lowest, 0);

    // There are four colours in the cycle, so the fifth line starts again with the first.
    const QColor expected[] = {style.accentColors[0], style.accentColors[1], style.accentColors[2],
                               style.accentColors[3], style.accentColors[0]};
    for (int line = 0; line < 5; ++line) EXPECT_EQ(renderer.tint(line), expected[line]) << line;
    EXPECT_EQ(LineByLineRevealRenderer({0, 0.467, style, std::nullopt}).tint(0), std::nullopt);
}

// The alpha of each row of a `height`-tall opaque layer under the mask.
std::vector<int> maskedRows(const GeneratedTextRevealMask& mask, int height) {
    QImage layer(20, height, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::black);
    {
        // The inner scope ends the painter before the pixels are read, so that all painting has
        // reached the image.
        QPainter painter(&layer);
        mask.apply(painter, QRectF(layer.rect()));
    }
    std::vector<int> rows;
    for (int y = 0; y < height; ++y) rows.push_back(qAlpha(layer.pixel(10, y)));
    return rows;
}

TEST(GeneratedTextRevealTest, TheMaskShowsATopStripAtTheStartAndEverythingAtTheEnd) {
    const auto& style = GeneratedTextRevealStyle::standard();
    const int height = 100;
    const auto start = maskedRows({0.04, 1, style}, height);
    // The open band is the progress times the height plus 16. Here 0.04 × 116 = 4.64, so rows 5 to
    // 99 must be fully clear.
    const double band = 0.04 * (height + 16);  // 4.64
    EXPECT_GT(start[0], 0);
    for (int y = static_cast<int>(std::ceil(band)); y < height; ++y) EXPECT_EQ(start[y], 0) << y;

    // At full progress the soft edge lies below the area, whatever its strength.
    for (double feather : {1.0, 0.0}) {
        const auto end = maskedRows({1, feather, style}, height);
        for (int y = 0; y < height; ++y) EXPECT_EQ(end[y], 255) << feather << " " << y;
    }
    // Halfway with a soft edge, the band fades out towards its lower end; a
    // hard edge keeps it opaque down to its end.
    const auto soft = maskedRows({0.5, 1, style}, height);
    // The band is now 0.5 × 116 = 58 rows long. Row 55 is just inside it, faint with the soft edge
    // and opaque with the hard one, while row 60 is outside.
    const auto hard = maskedRows({0.5, 0, style}, height);
    EXPECT_EQ(soft[20], 255);
    EXPECT_LT(soft[55], 128);
    EXPECT_EQ(hard[55], 255);
    EXPECT_EQ(hard[60], 0);
}

// The clock belongs to the fixture and so outlives each reveal made in a test body, which keeps a
// reference to it valid even while the reveal is destroyed.
class GeneratedTextRevealTimelineTest : public ::testing::Test {
protected:
    ManualClock clock;

    std::unique_ptr<GeneratedTextReveal> makeReveal(const QString& text) {
        auto reveal = std::make_unique<GeneratedTextReveal>(text, std::nullopt, GeneratedTextRevealStyle::standard(),
                                                            clock);
        reveal->resize(240, 80);
        return reveal;
    }
    // The values before anything has moved: a 4 % strip open, a full soft edge, invisible text,
    // the coloured overlay at full strength and no line time gone.
    static GeneratedTextReveal::State resetState() { return {0.04, 1, 0, 1, 0}; }
};

// Compares with a tolerance because presentation() returns values computed along a curve, which
// need not land on exact numbers.
void expectState(const GeneratedTextReveal::State& actual, const GeneratedTextReveal::State& expected) {
    EXPECT_NEAR(actual.revealProgress, expected.revealProgress, 1e-6);
    EXPECT_NEAR(actual.featherStrength, expected.featherStrength, 1e-6);
    EXPECT_NEAR(actual.contentOpacity, expected.contentOpacity, 1e-6);
    EXPECT_NEAR(actual.warmOverlayOpacity, expected.warmOverlayOpacity, 1e-6);
    EXPECT_NEAR(actual.elapsedLineTime, expected.elapsedLineTime, 1e-6);
}

TEST_F(GeneratedTextRevealTimelineTest, TheTimelineRunsOnTheClock) {
    auto reveal = makeReveal("Add the parser");
    ASSERT_NEAR(reveal->totalDuration(), 0.7, 1e-9);
    // The lines wait for the first third of the 0.7 s, about 233 ms, and take the remaining 0.467
    // s.
    const double lineTime = 0.7 * 2 / 3;
    reveal->show();

    // Drawn from the reset state; the mask, fade and overlay head for their ends.
    expectState(reveal->presentation(), resetState());
    expectState(reveal->state(), {1, 1, 1, 0, 0});

    // One millisecond before the lines start. Checking both sides of the moment pins it down
    // exactly.
    clock.advance(232ms);
    EXPECT_EQ(reveal->state().elapsedLineTime, 0);
    clock.advance(1ms);  // 233 ms: the lines start
    // The target jumps to the full line time at once; only presentation() moves there gradually.
    EXPECT_NEAR(reveal->state().elapsedLineTime, lineTime, 1e-9);
    // 233 + 353 = 586 ms, the last moment at which the edge is still meant to be soft.
    clock.advance(353ms);
    EXPECT_EQ(reveal->state().featherStrength, 1);
    clock.advance(1ms);  // 587 ms: the edge hardens over 0.112 s
    EXPECT_EQ(reveal->state().featherStrength, 0);
    EXPECT_GT(reveal->presentation().featherStrength, 0);

    // 787 ms in all, past the 700 ms total, so the screen must have caught up with the targets.
    clock.advance(200ms);
    expectState(reveal->presentation(), {1, 0, 1, 0, lineTime});
    clock.advance(100ms);
    EXPECT_EQ(clock.pendingTimerCount(), 0u);
}

TEST_F(GeneratedTextRevealTimelineTest, ANewTextRestartsAtOnceAndRemovalStopsTheTimeline) {
    auto reveal = makeReveal("Add the parser");
    reveal->show();
    clock.advance(400ms);
    EXPECT_GT(reveal->presentation().contentOpacity, 0.5);

    reveal->setText("Fix the parser");
    // The text on screen was more than half visible, yet it goes back to the reset state in one
    // step, without fading out first.
    expectState(reveal->presentation(), resetState());
    clock.advance(200ms);  // the first reveal's edge would harden at 587 ms
    EXPECT_EQ(reveal->state().featherStrength, 1);
    EXPECT_EQ(reveal->state().elapsedLineTime, 0);
    clock.advance(33ms);  // 233 ms into the new one
    EXPECT_GT(reveal->state().elapsedLineTime, 0);
    reveal->setText("Fix the parser");  // the same text changes nothing
    EXPECT_GT(reveal->state().elapsedLineTime, 0);

    reveal->hide();
    // Taken 233 ms into the second reveal, with the edge still due to harden later. If a timer
    // survived the hiding, the 2 s below would change the state.
    const GeneratedTextReveal::State atRemoval = reveal->state();
    clock.advance(2s);
    EXPECT_EQ(reveal->state(), atRemoval);
    EXPECT_EQ(reveal->state().featherStrength, 1);
    EXPECT_EQ(clock.pendingTimerCount(), 0u);

    reveal->show();
    clock.advance(100ms);
    // Destroyed 100 ms into a running reveal. Its timers must go with it, or one would fire into a
    // deleted object.
    reveal.reset();
    clock.advance(2s);
    EXPECT_EQ(clock.pendingTimerCount(), 0u);
}

// Rows of `image` holding any pixel darker than the white background.
std::vector<bool> inkedRows(const QImage& image) {
    std::vector<bool> rows(image.height(), false);
    for (int y = 0; y < image.height(); ++y) {
        // Grey values from 245 up count as background, so very faint smoothing is not taken for
        // text. Each row is left at its first dark pixel.
        for (int x = 0; x < image.width() && !rows[y]; ++x) rows[y] = qGray(image.pixel(x, y)) < 245;
    }
    return rows;
}

TEST_F(GeneratedTextRevealTimelineTest, GrabShowsOnlyTheTopStripFirstAndAllTextAtTheEnd) {
    auto reveal = makeReveal("First line of the message\nSecond line\nThird line here\nFourth\nFifth line\nSixth");
    // Fixed black on white, filled by the widget itself, so that ink can be told from background
    // whatever the desktop's theme.
    QPalette palette = reveal->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    reveal->setPalette(palette);
    reveal->setAutoFillBackground(true);
    // Enough height for all six lines at this width, with a few pixels to spare; text cut off at
    // the bottom would fail the last check.
    reveal->resize(240, reveal->heightForWidth(240) + 4);
    const int height = reveal->height();
    reveal->show();

    // A grab comes in device pixels. Scaling it back makes image rows match widget rows, which the
    // band below is measured in.
    auto grabbed = [&] { return reveal->grab().toImage().scaled(reveal->size()); };
    const auto atStart = inkedRows(grabbed());
    // Even the open strip holds no ink yet, because the text starts at opacity 0.
    EXPECT_EQ(std::count(atStart.begin(), atStart.end(), true), 0);

    clock.advance(150ms);
    const int band = static_cast<int>(std::ceil(reveal->presentation().revealProgress * (height + 16)));
    // Keeps the split inside the rows and leaves at least a third of the height to be found empty;
    // otherwise the check below would prove little.
    ASSERT_LT(band, height * 2 / 3);
    const auto early = inkedRows(grabbed());
    EXPECT_GT(std::count(early.begin(), early.begin() + band, true), 0);
    EXPECT_EQ(std::count(early.begin() + band, early.end(), true), 0);

    clock.advance(2s);
    const QImage end = grabbed();
    const auto rows = inkedRows(end);
    // Ink in each sixth of the height: all six lines are shown.
    for (int sixth = 0; sixth < 6; ++sixth) {
        // Multiplying before dividing makes the parts meet without gaps, even when the height is
        // no multiple of six.
        const int from = sixth * height / 6, to = (sixth + 1) * height / 6;
        EXPECT_TRUE(std::any_of(rows.begin() + from, rows.begin() + to, [](bool inked) { return inked; })) << sixth;
    }
    // In the primary colour only: the coloured copy has faded out.
    for (int y = 0; y < end.height(); ++y) {
        for (int x = 0; x < end.width(); ++x) {
            const QColor pixel = end.pixelColor(x, y);
            // Black, white and the greys between have equal red and blue, so a larger difference
            // means leftover colour. The assertion ends the test at the first such pixel instead
            // of reporting thousands.
            ASSERT_LE(std::abs(pixel.red() - pixel.blue()), 8) << x << "," << y;
        }
    }
}

TEST(GeneratedContentHandoffTest, SetsTheOpacityThroughOneEffect) {
    QWidget field;
    GeneratedContentHandoff::apply(field, 0.25);
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(field.graphicsEffect());
    ASSERT_TRUE(effect);
    EXPECT_DOUBLE_EQ(effect->opacity(), 0.25);
    GeneratedContentHandoff::apply(field, 1);
    // The second call must reuse the effect. A widget deletes its old graphics effect when given a
    // new one, which would leave `effect` dangling for the next line.
    EXPECT_EQ(field.graphicsEffect(), effect);
    EXPECT_DOUBLE_EQ(effect->opacity(), 1);
}

}  // namespace

}  // namespace generated_text_reveal_tests
