#pragma once

#include "Core/Utilities/Cancellation.h"
#include "Core/Utilities/Clock.h"
#include "DesignSystem/GeneratedText/GeneratedTextRevealStyle.h"

#include <QString>
#include <QTextLayout>
#include <QWidget>

#include <optional>

namespace nemora {

// Reveals generated text: a feathered mask slides down from the top, the
// text fades in, each line drops into place on a spring under a coloured copy
// that fades out, and at the end the mask's lower edge hardens. The reveal
// starts when the widget is shown and again when its text changes; hiding or
// destroying the widget stops it. Timed by the given clock.
class GeneratedTextReveal final : public QWidget {
    Q_OBJECT

public:
    // The animated values; the timeline sets them, the animations carry the
    // drawn values towards them.
    struct State {
        double revealProgress = 0;
        double featherStrength = 1;
        double contentOpacity = 0;
        double warmOverlayOpacity = 1;
        double elapsedLineTime = 0;

        friend bool operator==(const State&, const State&) = default;
    };

    // Without a duration the reveal takes duration(text, style).
    explicit GeneratedTextReveal(const QString& text, std::optional<double> duration = std::nullopt,
                                 const GeneratedTextRevealStyle& style = GeneratedTextRevealStyle::standard(),
                                 Clock& clock = Clock::steady(), QWidget* parent = nullptr);
    ~GeneratedTextReveal() override;

    // Seconds a reveal of `text` takes: the staggered lines' time over the
    // share of the reveal they get, at least minimumDuration.
    static double duration(const QString& text,
                           const GeneratedTextRevealStyle& style = GeneratedTextRevealStyle::standard());
    // Display lines `text` is expected to take: per line-feed-separated piece
    // one line per 58 user-perceived characters (a CRLF pair is one character
    // and ends no piece), at least one per piece.
    static int estimatedLineCount(const QString& text);

    const QString& text() const { return text_; }
    // A different text restarts the reveal (from the reset state, at once).
    void setText(const QString& text);
    double totalDuration() const { return duration_; }

    // The values the timeline has set last.
    const State& state() const { return state_; }
    // The values drawn now.
    State presentation() const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // One property moving from `from` to `to` over `seconds` from `start`.
    struct Animation {
        enum class Curve { linear, easeOut };
        double from = 0;
        double to = 0;
        Clock::TimePoint start{};
        double seconds = 0;
        Curve curve = Curve::linear;

        double valueAt(Clock::TimePoint now) const;
        bool isRunningAt(Clock::TimePoint now) const;
    };
    struct Animations {
        Animation revealProgress, featherStrength, contentOpacity, warmOverlayOpacity, elapsedLineTime;
    };

    double lineRenderDelay() const;
    double lineAnimationDuration() const;
    double featherFadeDuration() const;

    void startReveal();
    void stopReveal();
    void startLines();
    void hardenEdge();
    void after(double seconds, void (GeneratedTextReveal::*step)());
    void animate(Animation& animation, double& target, double to, double seconds, Animation::Curve curve);
    void scheduleFrame();
    bool isAnimating() const;
    void relayout();
    void laidOut(QTextLayout& layout, int width) const;

    QString text_;
    std::optional<double> requestedDuration_;
    double duration_;
    GeneratedTextRevealStyle style_;
    Clock& clock_;
    QTextLayout layout_;

    State state_;
    Animations animations_;
    std::optional<base::CancellationToken> stepTimer_;
    std::optional<base::CancellationToken> frameTimer_;
};

}  // namespace nemora
