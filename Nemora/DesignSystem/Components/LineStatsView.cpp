/*
 * Shows a pair of counts and cross-fades to new ones. setStats() keeps the old pair and starts the
 * transition, whose callback repaints; sizeHint() and paintEvent() take both pairs into account
 * while it runs.
 */
#include "DesignSystem/Components/LineStatsView.h"

#include "DesignSystem/DesignKit.h"

#include <QPainter>

namespace nemora {

LineStatsView::LineStatsView(LineStatsPainter::Stats stats, QWidget* parent, Clock& clock)
    : QWidget(parent), stats_(stats), transition_(*this, clock, DesignKit::Animation::bouncy200(), [this] {
          // The old counts may have been wider; give back their room once gone.
          if (!transition_.isRunning()) updateGeometry();
          update();
      }) {}

void LineStatsView::setStats(const LineStatsPainter::Stats& stats) {
    if (stats_ == stats) return;
    if (isVisible()) {
        // Must come before stats_ is overwritten below. A change in the middle of a fade starts
        // again from the latest counts, not from the blend on screen.
        from_ = stats_;
        transition_.start();
    } else {
        from_.reset();
        transition_.finish();
    }
    stats_ = stats;
    updateGeometry();
    update();
}

QSize LineStatsView::sizeHint() const {
    QSize size = LineStatsPainter::sizeHint(stats_, font());
    // Room for the fading counts too, so they are not cut off.
    if (transition_.isRunning() && from_) size = size.expandedTo(LineStatsPainter::sizeHint(*from_, font()));
    return size;
}

void LineStatsView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    if (transition_.isRunning() && from_) {
        const double progress = transition_.clampedProgress();
        // At progress 0.25 the old counts paint at opacity 0.75 and the new ones at 0.25.
        painter.setOpacity(1 - progress);
        LineStatsPainter::paint(painter, rect(), *from_);
        painter.setOpacity(progress);
    }
    LineStatsPainter::paint(painter, rect(), stats_);
}

}  // namespace nemora
