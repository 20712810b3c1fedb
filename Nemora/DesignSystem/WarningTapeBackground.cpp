/*
 * Paints diagonal bands whose position is worked out from elapsed time at each paint, so the frame
 * timer only asks for repaints and a late frame still draws the bands in the right place. A single
 * tile holds one period of the pattern and is redrawn only when the height or pixel ratio changes;
 * painting shifts its origin. Show, hide and activation changes meet in updateAnimation(), which
 * starts or cancels a chain of one-shot frames held in nextFrame_.
 */
#include "DesignSystem/WarningTapeBackground.h"

#include "Core/Services/AppActivationMonitor.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <chrono>
#include <cmath>

namespace nemora {

WarningTapeBackground::WarningTapeBackground(const QColor& baseColor, const QColor& stripeColor, Clock& clock,
                                             QWidget* parent)
    : QWidget(parent), baseColor_(baseColor), stripeColor_(stripeColor), clock_(clock), start_(clock.now()) {
    // Every frame fills the whole view: what lies beneath is never repainted for it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Activation also selects the branch in paintEvent(), so a repaint is due both ways: stopping
    // the frames alone would leave the last stripes on screen.
    connect(&AppActivationMonitor::shared(), &AppActivationMonitor::isActiveChanged, this, [this] {
        updateAnimation();
        update();
    });
}

// A pending frame's callback captures this, so it is cancelled before the members go.
WarningTapeBackground::~WarningTapeBackground() { stopFrames(); }

qreal WarningTapeBackground::stripeOffset() const {
    const double seconds = std::chrono::duration<double>(clock_.now() - start_).count();
    // The period is 64 points at 64 points per second: after 1.5 s, 96 wraps to 32, half a period.
    // start_ is never reset, so paused time counts too.
    return std::fmod(seconds * speed, bandThickness + bandSpacing);
}

bool WarningTapeBackground::showsStripes() const {
    return AppActivationMonitor::shared().isActive();
}

const QPixmap& WarningTapeBackground::tile(qreal devicePixelRatio) {
    const int period = static_cast<int>(bandThickness + bandSpacing);
    const QSize size(period, height());
    // The colours are not compared because they are set only in the constructor.
    if (tile_.deviceIndependentSize().toSize() == size && tile_.devicePixelRatio() == devicePixelRatio) return tile_;
    tile_ = QPixmap(size * devicePixelRatio);
    tile_.setDevicePixelRatio(devicePixelRatio);
    tile_.fill(baseColor_);
    QPainter painter(&tile_);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal h = height();
    // Bands leaning 45°; those reaching in from the tile's left edge repeat
    // on its right, so the tiles join without a seam.
    QPainterPath bands;
    // At height 100, x runs -164, -100, -36, 28. The band at -100 meets the top edge at 0 to 32,
    // and its copy at -36 meets it at 64 to 96, exactly one tile further on.
    for (qreal x = -period - h; x < period; x += period) {
        QPolygonF band;
        band << QPointF(x, h) << QPointF(x + bandThickness, h) << QPointF(x + bandThickness + h, 0)
             << QPointF(x + h, 0);
        bands.addPolygon(band);
        bands.closeSubpath();
    }
    painter.fillPath(bands, stripeColor_);
    return tile_;
}

void WarningTapeBackground::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (!showsStripes()) {
        painter.fillRect(event->rect(), baseColor_);
        return;
    }
    // The stripes enter from the left as the offset grows.
    const QPixmap& pattern = tile(devicePixelRatioF());
    painter.drawTiledPixmap(QRectF(event->rect()), pattern, QPointF(event->rect().left() - stripeOffset(), 0));
}

void WarningTapeBackground::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateAnimation();
}

void WarningTapeBackground::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    updateAnimation();
}

void WarningTapeBackground::updateAnimation() {
    if (isVisible() && showsStripes()) {
        // A frame already due is kept; scheduling again would start a second chain beside it.
        if (!nextFrame_) scheduleFrame();
    } else {
        stopFrames();
    }
}

void WarningTapeBackground::scheduleFrame() {
    nextFrame_ = clock_.singleShot(frameInterval, this, [this] {
        // The fired token is dropped before scheduleFrame() stores the next one, so nextFrame_
        // stands for a frame still to come.
        nextFrame_.reset();
        update();
        scheduleFrame();
    });
}

void WarningTapeBackground::stopFrames() {
    if (!nextFrame_) return;
    nextFrame_->cancel();
    nextFrame_.reset();
}

}  // namespace nemora
