/*
 * Holds the state of one chip, builds a Chip from it on demand and has RefChipPainter draw it. The
 * setters for sync, style and loading first record the chip and size on show, then change their
 * member and call changed(), which places the spinner and asks for layout and repaint. While the
 * transition runs, sizeHint() moves between the two widths and paintEvent() blends the two looks.
 * Setting another ref drops the transition instead.
 */
#include "DesignSystem/Components/RefView.h"

#include "DesignSystem/AccentSpinner.h"
#include "DesignSystem/DesignKit.h"
#include "DesignSystem/HoverCursor.h"
#include "DesignSystem/ViewEnvironment.h"

#include <QEvent>
#include <QPainter>

namespace nemora {

RefView::RefView(QWidget* parent, Clock& clock)
    : QWidget(parent),
      spinner_(new AccentSpinner(RefChipPainter::markWidth, QColor(Qt::white), this)),
      transition_(*this, clock, DesignKit::Animation::bouncy200(), [this] {
          // The width follows the spring, so each step needs a new layout as well as a repaint.
          updateGeometry();
          update();
      }) {
    spinner_->hide();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    HoverCursor::openHand(this);
    // Painting reads the accent colour and the glass setting afresh and the size depends on
    // neither, so a repaint is enough.
    connect(&ViewEnvironment::application(), &ViewEnvironment::anyChanged, this, [this] { update(); });
}

void RefView::setRef(const std::optional<kelvane::GitRef>& ref) {
    if (ref_ == ref) return;
    // Another ref is not a change of this chip's state.
    from_.reset();
    transition_.finish();
    ref_ = ref;
    changed();
}

void RefView::setSynced(bool isSynced) {
    if (isSynced_ == isSynced) return;
    // Has to run before the member changes, as it captures the old look. In the middle of a
    // transition sizeHint() is the width in between, so the next one starts there without a jump.
    animateFrom(chip(), sizeHint());
    isSynced_ = isSynced;
    changed();
}

void RefView::setStyle(RefChipPainter::Style style) {
    if (style_ == style) return;
    animateFrom(chip(), sizeHint());
    style_ = style;
    changed();
}

void RefView::setLoading(bool loading) {
    if (isLoading_ == loading) return;
    animateFrom(chip(), sizeHint());
    isLoading_ = loading;
    changed();
}

std::optional<RefChipPainter::Chip> RefView::chip() const {
    if (!ref_) return std::nullopt;
    // Lightness runs from 0 to 255; a window colour in the lower half counts as dark.
    const bool isDark = palette().color(QPalette::Window).lightness() < 128;
    return RefChipPainter::Chip{*ref_, isSynced_, style_, isLoading_, backgroundStyle_,
                                ViewEnvironment::appAccentColor(this), isDark};
}

QSize RefView::targetSize() const {
    const auto current = chip();
    return current ? RefChipPainter::sizeHint(*current, font()) : QSize(0, 0);
}

QSize RefView::sizeHint() const {
    QSize size = targetSize();
    if (transition_.isRunning() && from_ && !size.isEmpty()) {
        const double progress = transition_.progress();
        // This progress is not the clamped one, so the spring may overshoot: from 80 to 100,
        // progress 1.1 gives 102. The floor keeps an undershoot from making the width negative.
        size.setWidth(std::max(0, qRound(fromSize_.width() + (size.width() - fromSize_.width()) * progress)));
    }
    return size;
}

void RefView::animateFrom(const std::optional<RefChipPainter::Chip>& before, const QSize& size) {
    // Only a chip on view moves; one being set up takes its looks at once.
    if (!before || !isVisible()) {
        from_.reset();
        transition_.finish();
        return;
    }
    from_ = before;
    // Keep the live spinner's mark out of the fading copy.
    from_->paintsLeadingMark = !before->isLoading;
    fromSize_ = size;
    transition_.start();
}

void RefView::paintEvent(QPaintEvent*) {
    auto current = chip();
    if (!current) return;
    QPainter painter(this);
    painter.setFont(font());
    // While loading the live spinner draws the turning mark.
    current->paintsLeadingMark = !current->isLoading;
    const bool reduceGlass = ViewEnvironment::reduceGlass(this);
    if (transition_.isRunning() && from_) {
        const double progress = transition_.clampedProgress();
        painter.setOpacity(1 - progress);
        RefChipPainter::paint(painter, rect(), *from_, palette(), reduceGlass);
        painter.setOpacity(progress);
    }
    RefChipPainter::paint(painter, rect(), *current, palette(), reduceGlass);
}

void RefView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // chip() takes its darkness from the palette and the size comes from the font, so the layout
    // and the spinner's place are worked out again.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) changed();
}

void RefView::changed() {
    const auto current = chip();
    // Without a ref the spinner stays hidden even if loading is set; it appears once a ref
    // arrives.
    spinner_->setVisible(current && isLoading_);
    if (current) {
        const QMargins margins = RefChipPainter::padding(style_);
        const int side = RefChipPainter::markWidth;
        // Covers the spot where the painter would put the mark: the style's left padding across,
        // and centred in height, so a 23 px high chip has it at y 5.
        spinner_->setGeometry(margins.left(), (sizeHint().height() - side) / 2, side, side);
    }
    updateGeometry();
    update();
}

}  // namespace nemora
