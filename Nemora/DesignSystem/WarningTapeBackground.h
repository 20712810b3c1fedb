#pragma once

#include "Core/Utilities/Cancellation.h"
#include "Core/Utilities/Clock.h"

#include <QColor>
#include <QPixmap>
#include <QWidget>

#include <optional>

namespace nemora {

// Diagonal stripes of `stripeColor` sliding over `baseColor`, like hazard
// tape. They move only while the application is active and the view is
// visible; otherwise the view is the flat base colour and no frame is due.
// The stripes continue from where they are for as long as the view lives.
// Frames come from `clock`, and each repaints this view's own area only.
class WarningTapeBackground : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal bandThickness = 32;
    static constexpr qreal bandSpacing = 32;
    static constexpr qreal speed = 64;  // points per second
    static constexpr std::chrono::milliseconds frameInterval{16};

    WarningTapeBackground(const QColor& baseColor, const QColor& stripeColor, Clock& clock = Clock::steady(),
                          QWidget* parent = nullptr);
    ~WarningTapeBackground() override;

    bool isAnimating() const { return nextFrame_.has_value(); }
    // How far the stripes have moved along their period, in points.
    qreal stripeOffset() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool showsStripes() const;
    void updateAnimation();
    void scheduleFrame();
    void stopFrames();
    // One period of the stripes at the view's height, tiled along it.
    const QPixmap& tile(qreal devicePixelRatio);

    QColor baseColor_;
    QColor stripeColor_;
    Clock& clock_;
    Clock::TimePoint start_;
    std::optional<base::CancellationToken> nextFrame_;
    QPixmap tile_;
};

}  // namespace nemora
