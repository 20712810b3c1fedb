#pragma once

#include "Core/Utilities/Clock.h"

#include <QList>
#include <QTimer>
#include <QWidget>

namespace nemora {

// Gray placeholder lines, one per width, with a light band sweeping across
// each once every 1.25 s: shown while generated text is awaited. The sweep's
// phase comes from the clock alone, so all lines shimmer in step.
class ShimmeringSkeletonLines : public QWidget {
    Q_OBJECT

public:
    static constexpr double sweepSeconds = 1.25;
    static constexpr qreal lineHeight = 10;
    static constexpr qreal lineSpacing = 6;

    explicit ShimmeringSkeletonLines(QList<qreal> widths, Clock& clock = Clock::steady(), QWidget* parent = nullptr);

    QSize sizeHint() const override;

    // The width of the light band over a line `lineWidth` wide.
    static qreal bandWidth(qreal lineWidth);
    // How far the sweep is at `now`, from 0 to 1.
    static double phase(Clock::TimePoint now);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QList<qreal> widths_;
    Clock& clock_;
    QTimer frames_;
};

}  // namespace nemora
