/*
 * Draws a capsule button whose content comes from its title, icon, loading state and held-modifier
 * hint. Setters that can alter the layout end in contentChanged(), which compares a fresh Shown
 * with the last one and starts or skips the transition. While it runs, sizeHint() moves the width
 * from from_ to shown_ and paintEvent() fades between the two. targetSize() gives the settled
 * size, and leadingRect() places the content from it, so painting and measuring must use the same
 * gaps and padding.
 */
#include "DesignSystem/Components/ActionButton.h"

#include "DesignSystem/ColorResource.h"

#include "DesignSystem/AccentSpinner.h"
#include "DesignSystem/Components/SystemSymbol.h"
#include "DesignSystem/DesignKit.h"
#include "DesignSystem/GlassBackground.h"
#include "DesignSystem/HoverCursor.h"
#include "DesignSystem/MaterialBackground.h"
#include "DesignSystem/ShortcutHintMonitor.h"
#include "DesignSystem/ViewEnvironment.h"

#include <QPainter>
#include <QPainterPath>

namespace nemora {

namespace {

// A font sized in pixels reports a point size of -1, so 12 stands in for it.
QFont calloutFont(const QFont& base) {
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() > 0 ? base.pointSizeF() : 12);
    return font;
}

}  // namespace

// Each frame of the transition calls updateGeometry() as well as update(), because the size hint
// changes along the way and the layout must ask for it again.
ActionButton::ActionButton(Style style, QWidget* parent, Clock& clock)
    : QAbstractButton(parent),
      style_(style),
      spinner_(new AccentSpinner(spinnerSize, std::nullopt, this)),
      transition_(*this, clock, DesignKit::Animation::bouncy200(), [this] {
          updateGeometry();
          update();
      }) {
    spinner_->hide();
    setFont(calloutFont(font()));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    HoverCursor::pointingHand(this);
    connect(&ViewEnvironment::application(), &ViewEnvironment::anyChanged, this, &ActionButton::refreshEnvironment);
    refreshEnvironment();
    transition_.finish();
}

ActionButton::~ActionButton() = default;

void ActionButton::setTitle(const std::optional<QString>& title) {
    if (title_ == title) return;
    title_ = title;
    contentChanged();
}

void ActionButton::setIconName(const std::optional<QString>& iconName) {
    if (iconName_ == iconName) return;
    iconName_ = iconName;
    contentChanged();
}

void ActionButton::setColor(const QColor& color) {
    if (color_ == color) return;
    color_ = color;
    // A transparent colour means no tint, so the spinner gets none and falls back to the accent
    // colour.
    spinner_->setColor(color.alpha() == 0 ? std::nullopt : std::optional<QColor>(color));
    update();
}

void ActionButton::setLoading(bool loading) {
    if (isLoading_ == loading) return;
    isLoading_ = loading;
    // Showing and hiding the spinner also resumes and pauses its animation.
    spinner_->setVisible(loading);
    contentChanged();
}

void ActionButton::setKeyboardShortcut(const std::optional<KeyboardShortcut>& shortcut) {
    if (shortcut_ == shortcut) return;
    shortcut_ = shortcut;
    setShortcut(shortcut ? shortcut->sequence() : QKeySequence());
    contentChanged();
}

void ActionButton::setShortcutHint(const std::optional<KeyboardShortcut>& shortcut) {
    // Unbinds before the comparison, so a key bound earlier by setKeyboardShortcut() is released
    // even when the hint stays the same.
    setShortcut(QKeySequence());
    if (shortcut_ == shortcut) return;
    shortcut_ = shortcut;
    contentChanged();
}

void ActionButton::setShiftAlternateHint(const std::optional<KeyboardShortcut>& hint) {
    if (shiftAlternateHint_ == hint) return;
    shiftAlternateHint_ = hint;
    contentChanged();
}

// Without a title the answer is true whether or not there is an icon, which gives an empty or
// loading button the square padding.
bool ActionButton::iconOnly(bool hasTitle, bool hasIcon, bool showButtonTitles) {
    if (!hasTitle) return true;
    if (showButtonTitles) return false;
    return hasIcon;
}

std::optional<KeyboardShortcut> ActionButton::displayedHint(const std::optional<KeyboardShortcut>& shortcut,
                                                            const std::optional<KeyboardShortcut>& shiftAlternate,
                                                            const std::optional<HeldModifiers>& held,
                                                            bool showShortcutHints, bool showButtonTitles) {
    if (!showShortcutHints || !showButtonTitles || !held || !shortcut) return std::nullopt;
    // Ctrl is tested before Alt, and only Ctrl brings in the Shift alternate. A shortcut with both
    // modifiers shows while either is held; one with neither gets no hint.
    if (shortcut->modifiers.testFlag(Qt::ControlModifier) && held->command) {
        return held->shift && shiftAlternate ? shiftAlternate : shortcut;
    }
    if (shortcut->modifiers.testFlag(Qt::AltModifier) && held->option) return shortcut;
    return std::nullopt;
}

bool ActionButton::isIconOnly() const {
    return iconOnly(title_.has_value(), iconName_.has_value(), ViewEnvironment::showButtonTitles(this));
}

bool ActionButton::isTitleShown() const {
    return title_ && !isIconOnly();
}

std::optional<KeyboardShortcut> ActionButton::displayedHint() const {
    std::optional<HeldModifiers> held;
    // The pointer clears itself when the monitor is destroyed; held then stays empty and no hint
    // is shown.
    if (monitor_) held = HeldModifiers{monitor_->isCommandHeld(), monitor_->isOptionHeld(), monitor_->isShiftHeld()};
    return displayedHint(shortcut_, shiftAlternateHint_, held, ViewEnvironment::showShortcutHints(this),
                         ViewEnvironment::showButtonTitles(this));
}

QMargins ActionButton::contentPadding() const {
    return isIconOnly() ? QMargins(8, 8, 8, 8) : QMargins(12, 6, 12, 6);
}

QColor ActionButton::foregroundColor() const {
    return color_.alpha() == 0 ? palette().color(QPalette::WindowText) : ColorResource::forPalette(color_, palette());
}

std::optional<QColor> ActionButton::capsuleTint() const {
    if (style_ == Style::secondary || color_.alpha() == 0) return std::nullopt;
    QColor tint = ColorResource::forPalette(color_, palette());
    // Set after forPalette(), which carries over the alpha of the given colour; the capsule is
    // tinted at 0.3 whatever that was.
    tint.setAlphaF(0.3f);
    return tint;
}

QString ActionButton::hintText() const {
    const auto hint = displayedHint();
    return hint ? hint->menuSymbol() : QString();
}

// Past the first check the button has a title but shows only its icon, so titles are off and there
// is no hint to count. With a 14-wide icon and a 40-wide title, 30 - 16 + 24 + 6 + 40 = 84, the
// same as targetSize() gives once titles are on.
int ActionButton::widthWithTitle() const {
    if (!title_ || isTitleShown()) return targetSize().width();
    // What an icon-only button adds for its title: the wider padding, the
    // gap after the icon and the title itself.
    const QMargins titled(12, 6, 12, 6);
    const QMargins padding = contentPadding();
    return targetSize().width() - padding.left() - padding.right() + titled.left() + titled.right() + spacing +
           QFontMetrics(font()).horizontalAdvance(*title_);
}

// The parts lie side by side with a gap of spacing between them, as paintEvent() draws them. A
// 14-wide icon, a 40-wide title and a 20-wide hint take 14 + 6 + 40 + 6 + 20 = 86, plus 24 of
// padding, so 110.
QSize ActionButton::targetSize() const {
    const QFontMetrics metrics(font());
    int width = 0;
    int height = 0;
    const bool hasLeading = isLoading_ || iconName_;
    if (hasLeading) {
        const int side = isLoading_ ? spinnerSize : iconSize;
        width += side;
        height = side;
    }
    QStringList texts;
    if (isTitleShown()) texts << *title_;
    if (const QString hint = hintText(); !hint.isEmpty()) texts << hint;
    if (!texts.isEmpty()) {
        if (hasLeading) width += spacing;
        width += metrics.horizontalAdvance(texts.join(QString(QChar(' '))));
        // Swaps the width of the joining space for the real gap: with a 4-wide space, 40 + 4 + 20
        // becomes 66.
        if (texts.size() > 1) width += spacing - metrics.horizontalAdvance(QChar(' '));
        height = std::max(height, metrics.height());
    }
    const QMargins padding = contentPadding();
    return {width + padding.left() + padding.right(), height + padding.top() + padding.bottom()};
}

int ActionButton::sizeHintWidth() const {
    if (!transition_.isRunning()) return targetSize().width();
    return std::max(0, qRound(from_.width + (shown_.width - from_.width) * transition_.progress()));
}

QSize ActionButton::sizeHint() const {
    // Only the width is animated; the height takes its settled value at once.
    return {sizeHintWidth(), targetSize().height()};
}

ActionButton::Shown ActionButton::shownNow() const {
    return {isTitleShown() ? *title_ : QString(), hintText(), isLoading_, targetSize().width()};
}

// Centres the settled content in the current width. At width 95 with 86 of content, it starts at 4
// and shifts as the button grows. The left edge also serves as the start of the title when there
// is neither icon nor spinner.
QRect ActionButton::leadingRect() const {
    const int side = isLoading_ ? spinnerSize : iconSize;
    const QMargins padding = contentPadding();
    const int contentWidth = targetSize().width() - padding.left() - padding.right();
    const int left = (width() - contentWidth) / 2;
    return {left, (height() - side) / 2, side, side};
}

void ActionButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath capsule = MaterialBackground::shape(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), std::nullopt);
    if (style_ == Style::secondary) {
        MaterialBackground::paint(painter, capsule, std::nullopt, true, palette());
    } else {
        GlassBackground::paint(painter, capsule, capsuleTint(), ViewEnvironment::reduceGlass(this), palette());
    }

    const QColor foreground = foregroundColor();
    // Fading in what changed, and out what it replaced, in the same place.
    const double shownOpacity = transition_.isRunning() ? transition_.clampedProgress() : 1.0;
    const auto fading = [&](auto changed) { return transition_.isRunning() && changed; };
    int x = leadingRect().left();
    if (isLoading_ || iconName_) {
        const QRect leading = leadingRect();
        if (iconName_) {
            // The icon gives way to the spinner and comes back from it.
            double opacity = isLoading_ ? 0.0 : 1.0;
            // A quarter of the way into loading the icon is at 0.75; on the way back it would be
            // at 0.25. The spinner is a child widget and is not faded here.
            if (fading(from_.loading != isLoading_)) opacity = isLoading_ ? 1 - shownOpacity : shownOpacity;
            if (opacity > 0) {
                painter.setOpacity(opacity);
                SystemSymbol::paint(painter, QRect(leading.center() - QPoint(iconSize / 2, iconSize / 2),
                                                   QSize(iconSize, iconSize)),
                                    *iconName_, foreground);
                painter.setOpacity(1);
            }
        }
        // QRect::right() is the last column inside the rectangle, hence the extra 1.
        x = leading.right() + 1 + spacing;
    }
    painter.setFont(font());
    const QFontMetrics metrics(font());
    // Old and new text share one area, as wide as the wider of them, so neither is cut off during
    // the fade. With animate off the new text is drawn at full opacity and the old one is left
    // out.
    const auto drawFaded = [&](const QString& now, const QString& before, const QColor& colour, bool animate) {
        const QRect area(x, 0, std::max(metrics.horizontalAdvance(now), metrics.horizontalAdvance(before)), height());
        painter.setPen(colour);
        if (animate && fading(before != now) && !before.isEmpty()) {
            painter.setOpacity(1 - shownOpacity);
            painter.drawText(area, Qt::AlignVCenter | Qt::AlignLeft, before);
        }
        if (!now.isEmpty()) {
            painter.setOpacity(animate && fading(before != now) ? shownOpacity : 1.0);
            painter.drawText(area, Qt::AlignVCenter | Qt::AlignLeft, now);
        }
        painter.setOpacity(1);
    };
    const QString title = isTitleShown() ? *title_ : QString();
    drawFaded(title, from_.title, foreground, ViewEnvironment::animatesButtonTitles(this));
    // Moves on by the new title only, so the hint jumps to its final offset while the old title
    // may still be fading.
    if (!title.isEmpty()) x += metrics.horizontalAdvance(title) + spacing;
    drawFaded(hintText(), from_.hint, palette().color(QPalette::PlaceholderText), true);
}

void ActionButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    // Each animated width brings a resize, and this keeps the spinner in step with the painted
    // content.
    spinner_->setGeometry(leadingRect());
}

void ActionButton::refreshEnvironment() {
    ShortcutHintMonitor* monitor = ViewEnvironment::shortcutHintMonitor(this);
    // Reconnects only when the monitor differs; otherwise every environment change would add
    // another set of connections. Content is refreshed in either case, since the title and hint
    // settings may have changed too.
    if (monitor != monitor_) {
        for (const auto& connection : monitorConnections_) disconnect(connection);
        monitorConnections_.clear();
        monitor_ = monitor;
        if (monitor) {
            monitorConnections_ << connect(monitor, &ShortcutHintMonitor::isCommandHeldChanged, this,
                                           &ActionButton::contentChanged)
                                << connect(monitor, &ShortcutHintMonitor::isOptionHeldChanged, this,
                                           &ActionButton::contentChanged)
                                << connect(monitor, &ShortcutHintMonitor::isShiftHeldChanged, this,
                                           &ActionButton::contentChanged);
        }
    }
    contentChanged();
}

void ActionButton::contentChanged() {
    const Shown now = shownNow();
    if (now != shown_) {
        // Also true when only the width differs, as when an icon is added or removed, so such a
        // change follows the title rule below.
        const bool onlyTitle = now.loading == shown_.loading && now.hint == shown_.hint;
        // A change mid-way moves on from where the width is now.
        const int widthNow = transition_.isRunning() ? sizeHintWidth() : shown_.width;
        // widthNow has to be read before this, because sizeHintWidth() computes it from both from_
        // and shown_.
        from_ = shown_;
        from_.width = widthNow;
        shown_ = now;
        // Nothing moves before anyone sees it, and titles only where the
        // environment asks for it.
        if (!isVisible() || (onlyTitle && !ViewEnvironment::animatesButtonTitles(this))) {
            transition_.finish();
        } else {
            transition_.start();
        }
    }
    // Runs even when Shown is unchanged: swapping one icon for another keeps the same texts and
    // width but still needs a repaint.
    updateGeometry();
    spinner_->setGeometry(leadingRect());
    update();
}

}  // namespace nemora
