#include "DesignSystem/Components/LineStatsView.h"

#include <QPainter>

namespace nemora {

LineStatsView::LineStatsView(LineStatsPainter::Stats stats, QWidget* parent) : QWidget(parent), stats_(stats) {}

void LineStatsView::setStats(const LineStatsPainter::Stats& stats) {
    if (stats_ == stats) return;
    stats_ = stats;
    updateGeometry();
    update();
}

QSize LineStatsView::sizeHint() const {
    return LineStatsPainter::sizeHint(stats_, font());
}

void LineStatsView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    LineStatsPainter::paint(painter, rect(), stats_);
}

}  // namespace nemora
