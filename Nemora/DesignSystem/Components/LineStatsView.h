#pragma once

#include "DesignSystem/Components/LineStatsPainter.h"

#include <QWidget>

namespace nemora {

// Line counts standing alone.
class LineStatsView : public QWidget {
    Q_OBJECT

public:
    explicit LineStatsView(LineStatsPainter::Stats stats = {}, QWidget* parent = nullptr);

    void setStats(const LineStatsPainter::Stats& stats);
    const LineStatsPainter::Stats& stats() const { return stats_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LineStatsPainter::Stats stats_;
};

}  // namespace nemora
