#pragma once

#include "Core/Utilities/Clock.h"

#include <QTimer>
#include <QWidget>

#include <optional>

namespace nemora {

// A soft multicoloured outline around a view (red, orange, yellow, green,
// blue, purple) whose colours revolve once every 1.6 s while it animates;
// nothing shows while it does not. It lies over its target, covering it,
// and lets the mouse through. The phase comes from the clock alone, so two
// outlines shown together turn in step.
class RainbowStroke : public QWidget {
    Q_OBJECT

public:
    static constexpr double revolutionSeconds = 1.6;

    explicit RainbowStroke(QWidget* target, Clock& clock = Clock::steady());

    void setAnimating(bool animating);
    bool isAnimating() const { return animating_; }
    void setLineWidth(qreal width);
    void setBlurRadius(qreal radius);
    // None draws a capsule.
    void setCornerRadius(const std::optional<qreal>& radius);

    // Where the gradient starts at `now`, in degrees.
    static qreal startAngle(Clock::TimePoint now);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateTimer();

    Clock& clock_;
    QTimer frames_;
    bool animating_ = false;
    qreal lineWidth_ = 1.7;
    qreal blurRadius_ = 2.8;
    std::optional<qreal> cornerRadius_;
};

}  // namespace nemora
