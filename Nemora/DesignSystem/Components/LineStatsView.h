#pragma once

#include "Core/Utilities/Clock.h"
#include "DesignSystem/ClockedTransition.h"
#include "DesignSystem/Components/LineStatsPainter.h"

#include <QWidget>

#include <optional>

namespace nemora {

// Line counts standing alone. New counts cross-fade in on the bouncy
// spring once the view is on screen.
class LineStatsView : public QWidget {
    Q_OBJECT

public:
    explicit LineStatsView(LineStatsPainter::Stats stats = {}, QWidget* parent = nullptr,
                           Clock& clock = Clock::steady());

    void setStats(const LineStatsPainter::Stats& stats);
    const LineStatsPainter::Stats& stats() const { return stats_; }
    bool isAnimating() const { return transition_.isRunning(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LineStatsPainter::Stats stats_;
    // The counts fading out.
    std::optional<LineStatsPainter::Stats> from_;
    ClockedTransition transition_;
};

}  // namespace nemora
