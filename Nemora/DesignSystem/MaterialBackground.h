#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

class QPainterPath;

namespace nemora {

// A frosted pane behind content: a translucent window-coloured fill, the
// tint over it at 80 %, and a faint gray border inside the shape. The shape
// is a capsule unless a corner radius is given. Like the glass pane it takes
// the mouse, so children laid on it get their clicks.
class MaterialBackground : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal tintOpacity = 0.8;
    static constexpr qreal borderOpacity = 0.2;

    explicit MaterialBackground(QWidget* parent = nullptr);

    void setTint(const std::optional<QColor>& tint);
    void setCornerRadius(const std::optional<qreal>& radius);

    // `rect` as a capsule, or rounded by `cornerRadius`.
    static QPainterPath shape(const QRectF& rect, const std::optional<qreal>& cornerRadius);
    // Paints the pane into `shape`; nothing when not `isEnabled`.
    static void paint(QPainter& painter, const QPainterPath& shape, const std::optional<QColor>& tint, bool isEnabled,
                      const QPalette& palette);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QColor> tint_;
    std::optional<qreal> cornerRadius_;
};

}  // namespace nemora
