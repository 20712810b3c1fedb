#pragma once

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

namespace nemora {

// An activity indicator: a faint ring with a coloured arc (a fifth of the
// circle) turning clockwise once every 0.4 s. The arc takes `color`, else
// the environment's accent colour; the ring follows the palette, so a
// change between light and dark recolours it without restarting the turn.
class AccentSpinner : public QWidget {
    Q_OBJECT

public:
    static constexpr int turnMilliseconds = 400;
    static constexpr qreal arcFraction = 0.2;

    explicit AccentSpinner(qreal size = 16, std::optional<QColor> color = std::nullopt, QWidget* parent = nullptr);

    void setColor(const std::optional<QColor>& color);

    qreal spinnerSize() const { return size_; }
    qreal lineWidth() const { return lineWidth(size_); }
    QColor arcColor() const;
    QColor trackColor() const;
    // Degrees turned so far in the current turn.
    qreal rotation() const;

    // The stroke for a spinner `size` points wide: 12 % of it, at least 2.
    static qreal lineWidth(qreal size);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    qreal size_;
    std::optional<QColor> color_;
    QVariantAnimation turn_;
};

}  // namespace nemora
