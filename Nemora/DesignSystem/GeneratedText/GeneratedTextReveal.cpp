/*
 * Reveals a text line by line on a timed schedule. startReveal() resets all values, starts the
 * mask, text and overlay animations, and lets one step timer lead to startLines() and then
 * hardenEdge(), while a frame timer repaints as long as something moves. No value is stepped per
 * frame: presentation() works each one out from the clock, and paintEvent() draws that snapshot.
 * layout_ has to match the text, font and width, so a change to any of them goes through
 * relayout().
 */
#include "DesignSystem/GeneratedText/GeneratedTextReveal.h"

#include "DesignSystem/GeneratedText/GeneratedTextRevealMask.h"
#include "DesignSystem/GeneratedText/LineByLineRevealRenderer.h"

#include <QEvent>
#include <QImage>
#include <QPainter>

#include <unicode/ubrk.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace nemora {

namespace {

constexpr Clock::Duration frameInterval{16};
// Serves only to estimate the line count for the timing; the real layout breaks lines by the
// widget's width.
constexpr int charactersPerLine = 58;

// The standard ease-out curve, the cubic Bézier (0, 0) (0.58, 1) (1, 1):
// solves for the curve's parameter at progress x, returns its height.
double easeOut(double x) {
    const double x1 = 0, y1 = 0, x2 = 0.58, y2 = 1;
    auto bezier = [](double t, double p1, double p2) {
        const double u = 1 - t;
        return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
    };
    // Bisection works because x rises steadily with t; 40 halvings narrow t to about 1e-12. At x =
    // 0.5 it finds t near 0.626, which gives a height of about 0.68.
    double low = 0, high = 1, t = x;
    for (int i = 0; i < 40; ++i) {
        t = (low + high) / 2;
        if (bezier(t, x1, x2) < x) low = t;
        else high = t;
    }
    return bezier(t, y1, y2);
}

// Negative times become 0 and fractions are cut off: 0.0169 s gives 16.
Clock::Duration wholeMilliseconds(double seconds) {
    return Clock::Duration(static_cast<Clock::Duration::rep>(std::max(seconds, 0.0) * 1000));
}

// Line feeds and CRLF pairs as line separators, which the layout breaks at.
QString displayText(QString text) {
    // Pairs go first; replacing single line feeds first would leave the carriage returns in the
    // text.
    text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    text.replace(u'\n', QChar::LineSeparator);
    return text;
}

struct BreakIteratorClose {
    void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
};

int linesFor(long characters) {
    // Rounds up: 58 characters take one line and 59 take two. An empty line still counts as one.
    return std::max(1, static_cast<int>((characters + charactersPerLine - 1) / charactersPerLine));
}

}  // namespace

double GeneratedTextReveal::Animation::valueAt(Clock::TimePoint now) const {
    // Zero length means already at the target, and it must leave here before the division below.
    if (seconds <= 0) return to;
    const double elapsed = std::chrono::duration<double>(now - start).count();
    const double fraction = std::clamp(elapsed / seconds, 0.0, 1.0);
    const double eased = curve == Curve::easeOut ? easeOut(fraction) : fraction;
    return from + (to - from) * eased;
}

bool GeneratedTextReveal::Animation::isRunningAt(Clock::TimePoint now) const {
    return seconds > 0 && std::chrono::duration<double>(now - start).count() < seconds;
}

// A given duration is kept in requestedDuration_ and outlasts setText(); without one, the duration
// is estimated afresh for each new text.
GeneratedTextReveal::GeneratedTextReveal(const QString& text, std::optional<double> duration,
                                         const GeneratedTextRevealStyle& style, Clock& clock, QWidget* parent)
    : QWidget(parent),
      text_(text),
      requestedDuration_(duration),
      duration_(duration.value_or(GeneratedTextReveal::duration(text, style))),
      style_(style),
      clock_(clock) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    relayout();
}

GeneratedTextReveal::~GeneratedTextReveal() {
    stopReveal();
}

double GeneratedTextReveal::duration(const QString& text, const GeneratedTextRevealStyle& style) {
    const int lines = estimatedLineCount(text);
    const double staggered =
        style.lineElementDuration * (1 + style.lineOverlapStartFraction * std::max(lines - 1, 0));
    // Lines start only after lineRenderStartFraction of the whole, so the time they need is scaled
    // up. Say three lines of 1 s overlap at 0.5 and the fraction is 0.2: the lines need 1 * (1 +
    // 0.5 * 2) = 2 s, and the whole takes 2 / 0.8 = 2.5 s.
    return std::max(style.minimumDuration, staggered / (1 - style.lineRenderStartFraction));
}

int GeneratedTextReveal::estimatedLineCount(const QString& text) {
    UErrorCode status = U_ZERO_ERROR;
    // Counts characters as the reader sees them, so an emoji made of several code units counts
    // once. The iterator reads `text` in place, which must outlive it.
    std::unique_ptr<UBreakIterator, BreakIteratorClose> iterator(ubrk_open(
        UBRK_CHARACTER, "", reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()), &status));
    // Without ICU's rules, only the line feeds are counted and long lines are not split.
    if (U_FAILURE(status)) return std::max(1, static_cast<int>(text.count(u'\n')) + 1);

    int lines = 0;
    long characters = 0;
    int32_t start = ubrk_first(iterator.get());
    for (int32_t end = ubrk_next(iterator.get()); end != UBRK_DONE; start = end, end = ubrk_next(iterator.get())) {
        if (end - start == 1 && text.at(start) == u'\n') {
            lines += linesFor(characters);
            characters = 0;
        } else {
            ++characters;
        }
    }
    // The last line has no line feed to close it, so it is added here: "ab", a line feed and 60
    // letters give 1 + 2 = 3.
    lines += linesFor(characters);
    return std::max(lines, 1);
}

void GeneratedTextReveal::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    // Must be updated before startReveal(), which derives every step's time from it.
    duration_ = requestedDuration_.value_or(duration(text_, style_));
    relayout();
    updateGeometry();
    // A hidden widget needs no start here, as showEvent() begins the reveal.
    if (isVisible()) startReveal();
}

double GeneratedTextReveal::lineRenderDelay() const {
    return duration_ * style_.lineRenderStartFraction;
}

double GeneratedTextReveal::lineAnimationDuration() const {
    // The rest of the duration after the delay: with 2.5 s and a start fraction of 0.2, the delay
    // is 0.5 s and the lines get 2 s.
    return duration_ - lineRenderDelay();
}

double GeneratedTextReveal::featherFadeDuration() const {
    return std::min(duration_ * style_.featherFadeDurationFraction, style_.maximumFeatherFadeDuration);
}

// state_ holds the values the animations head for; this gives the ones that show at this moment.
GeneratedTextReveal::State GeneratedTextReveal::presentation() const {
    const Clock::TimePoint now = clock_.now();
    return State{animations_.revealProgress.valueAt(now), animations_.featherStrength.valueAt(now),
                 animations_.contentOpacity.valueAt(now), animations_.warmOverlayOpacity.valueAt(now),
                 animations_.elapsedLineTime.valueAt(now)};
}

void GeneratedTextReveal::startReveal() {
    stopReveal();
    // Reset without animation, so a restart shows no way back.
    state_ = State{style_.initialMaskProgress, 1, 0, 1, 0};
    // An animation of zero seconds returns its target at any time, so it works as a constant.
    auto still = [](double value) { return Animation{value, value, {}, 0, Animation::Curve::linear}; };
    animations_ = Animations{still(state_.revealProgress), still(state_.featherStrength),
                             still(state_.contentOpacity), still(state_.warmOverlayOpacity),
                             still(state_.elapsedLineTime)};

    // The mask slides down, the text fades in and the coloured copy fades
    // out, all over the whole duration.
    animate(animations_.contentOpacity, state_.contentOpacity, 1, duration_, Animation::Curve::easeOut);
    animate(animations_.warmOverlayOpacity, state_.warmOverlayOpacity, 0, duration_, Animation::Curve::easeOut);
    animate(animations_.revealProgress, state_.revealProgress, 1, duration_, Animation::Curve::easeOut);
    after(lineRenderDelay(), &GeneratedTextReveal::startLines);
    update();
}

void GeneratedTextReveal::startLines() {
    const double lines = lineAnimationDuration();
    // The target equals the length and the curve is linear, so elapsedLineTime counts real seconds
    // since the lines began.
    animate(animations_.elapsedLineTime, state_.elapsedLineTime, lines, lines, Animation::Curve::linear);
    // Timed so that the feather fades out just as the lines finish: with 2 s of lines and a fade
    // of 0.4 s it begins after 1.6 s. A fade longer than the lines begins at once.
    after(std::max(lines - featherFadeDuration(), 0.0), &GeneratedTextReveal::hardenEdge);
}

void GeneratedTextReveal::hardenEdge() {
    animate(animations_.featherStrength, state_.featherStrength, 0, featherFadeDuration(), Animation::Curve::easeOut);
}

void GeneratedTextReveal::after(double seconds, void (GeneratedTextReveal::*step)()) {
    // One timer is enough, because each step arranges the next only when it runs itself.
    stepTimer_ = clock_.singleShot(wholeMilliseconds(seconds), this, [this, step] {
        // Cleared before the step runs: startLines() stores the next timer here, and clearing
        // afterwards would drop it.
        stepTimer_.reset();
        (this->*step)();
    });
}

void GeneratedTextReveal::stopReveal() {
    // Both timers go, so that neither a step nor a frame of the old run reaches into a new one.
    if (stepTimer_) stepTimer_->cancel();
    stepTimer_.reset();
    if (frameTimer_) frameTimer_->cancel();
    frameTimer_.reset();
}

void GeneratedTextReveal::animate(Animation& animation, double& target, double to, double seconds,
                                  Animation::Curve curve) {
    const Clock::TimePoint now = clock_.now();
    // Starts from the value showing now, not from the old target, so redirecting a running
    // animation causes no jump.
    animation = Animation{animation.valueAt(now), to, now, seconds, curve};
    target = to;
    scheduleFrame();
}

bool GeneratedTextReveal::isAnimating() const {
    const Clock::TimePoint now = clock_.now();
    for (const Animation* animation :
         {&animations_.revealProgress, &animations_.featherStrength, &animations_.contentOpacity,
          &animations_.warmOverlayOpacity, &animations_.elapsedLineTime}) {
        if (animation->isRunningAt(now)) return true;
    }
    return false;
}

void GeneratedTextReveal::scheduleFrame() {
    // At most one frame is pending however many animations start together, and none while the
    // widget is hidden.
    if (frameTimer_ || !isVisible()) return;
    frameTimer_ = clock_.singleShot(frameInterval, this, [this] {
        frameTimer_.reset();
        // Repaints before asking whether to go on, so the frame after the last animation ends
        // still draws the final values.
        update();
        if (isAnimating()) scheduleFrame();
    });
}

// Fills a layout passed in by the caller, so heightForWidth() can measure other widths with a
// temporary one and leave layout_ alone.
void GeneratedTextReveal::laidOut(QTextLayout& layout, int width) const {
    layout.setText(displayText(text_));
    layout.setFont(font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width comes before height() is read, since it decides which text the line holds. At
        // least 1 is used, as the widget may have no width yet.
        line.setLineWidth(std::max(width, 1));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
}

void GeneratedTextReveal::relayout() {
    laidOut(layout_, width());
    update();
}

QSize GeneratedTextReveal::sizeHint() const {
    // Before the widget has a width, 400 stands in so that a height can be worked out.
    const int width = this->width() > 0 ? this->width() : 400;
    return QSize(width, heightForWidth(width));
}

int GeneratedTextReveal::heightForWidth(int width) const {
    QTextLayout layout;
    laidOut(layout, width);
    // Rounded up so that a fraction of a pixel does not cut off the last line.
    return static_cast<int>(std::ceil(layout.boundingRect().height()));
}

void GeneratedTextReveal::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    startReveal();
}

void GeneratedTextReveal::hideEvent(QHideEvent* event) {
    stopReveal();
    QWidget::hideEvent(event);
}

void GeneratedTextReveal::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void GeneratedTextReveal::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        relayout();
        updateGeometry();
    }
}

void GeneratedTextReveal::paintEvent(QPaintEvent*) {
    const State now = presentation();
    if (now.contentOpacity <= 0 || width() <= 0 || height() <= 0) return;

    const qreal ratio = devicePixelRatioF();
    // Text, overlay and mask are combined in an image of their own, so the mask works on them
    // alone and contentOpacity fades the result as one.
    QImage layer((QSizeF(size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the image is drawn onto the widget.
        QPainter painter(&layer);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        const double lineTime = lineAnimationDuration();
        LineByLineRevealRenderer{now.elapsedLineTime, lineTime, style_, std::nullopt}.draw(
            painter, layout_, palette().color(QPalette::WindowText));
        // The same lines are drawn again in the accent colours over the plain text; once the
        // overlay has faded out, this pass is skipped.
        if (now.warmOverlayOpacity > 0) {
            painter.setOpacity(now.warmOverlayOpacity);
            LineByLineRevealRenderer{now.elapsedLineTime, lineTime, style_, style_.accentColors}.draw(
                painter, layout_, palette().color(QPalette::WindowText));
            painter.setOpacity(1);
        }
        painter.setOpacity(1);
        // Comes last, so that it covers both text passes.
        GeneratedTextRevealMask{now.revealProgress, now.featherStrength, style_}.apply(painter, QRectF(rect()));
    }
    QPainter painter(this);
    painter.setOpacity(now.contentOpacity);
    painter.drawImage(QPointF(0, 0), layer);
}

}  // namespace nemora
