#include "DesignSystem/Components/RefView.h"

#include "DesignSystem/AccentSpinner.h"
#include "DesignSystem/HoverCursor.h"
#include "DesignSystem/ViewEnvironment.h"

#include <QEvent>
#include <QPainter>

namespace nemora {

RefView::RefView(QWidget* parent)
    : QWidget(parent), spinner_(new AccentSpinner(RefChipPainter::markWidth, QColor(Qt::white), this)) {
    spinner_->hide();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    HoverCursor::openHand(this);
    connect(&ViewEnvironment::application(), &ViewEnvironment::anyChanged, this, [this] { update(); });
}

void RefView::setRef(const std::optional<kelvane::GitRef>& ref) {
    if (ref_ == ref) return;
    ref_ = ref;
    changed();
}

void RefView::setSynced(bool isSynced) {
    if (isSynced_ == isSynced) return;
    isSynced_ = isSynced;
    changed();
}

void RefView::setStyle(RefChipPainter::Style style) {
    if (style_ == style) return;
    style_ = style;
    changed();
}

void RefView::setLoading(bool loading) {
    if (isLoading_ == loading) return;
    isLoading_ = loading;
    changed();
}

void RefView::setBackgroundStyle(RefChipPainter::BackgroundStyle style) {
    if (backgroundStyle_ == style) return;
    backgroundStyle_ = style;
    changed();
}

std::optional<RefChipPainter::Chip> RefView::chip() const {
    if (!ref_) return std::nullopt;
    const bool isDark = palette().color(QPalette::Window).lightness() < 128;
    return RefChipPainter::Chip{*ref_, isSynced_, style_, isLoading_, backgroundStyle_,
                                ViewEnvironment::appAccentColor(this), isDark};
}

QSize RefView::sizeHint() const {
    const auto current = chip();
    return current ? RefChipPainter::sizeHint(*current, font()) : QSize(0, 0);
}

void RefView::paintEvent(QPaintEvent*) {
    auto current = chip();
    if (!current) return;
    QPainter painter(this);
    painter.setFont(font());
    // While loading the live spinner draws the turning mark.
    current->paintsLeadingMark = !current->isLoading;
    RefChipPainter::paint(painter, rect(), *current, palette(), ViewEnvironment::reduceGlass(this));
}

void RefView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) changed();
}

void RefView::changed() {
    const auto current = chip();
    spinner_->setVisible(current && isLoading_);
    if (current) {
        const QMargins margins = RefChipPainter::padding(style_);
        const int side = RefChipPainter::markWidth;
        spinner_->setGeometry(margins.left(), (sizeHint().height() - side) / 2, side, side);
    }
    updateGeometry();
    update();
}

}  // namespace nemora
