#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

class QPainterPath;

namespace nemora {

// A glass pane behind content: a translucent, lightly tinted capsule (or
// rounded rectangle) with a bright rim. While the environment asks for
// reduced glass it paints the frosted material pane instead. It takes the
// mouse like any widget: a click on a child laid on it reaches that child,
// and one on the bare pane goes no further than the pane.
class GlassBackground : public QWidget {
    Q_OBJECT

public:
    explicit GlassBackground(QWidget* parent = nullptr);

    void setTint(const std::optional<QColor>& tint);
    // The tint of the window colour the pane's palette has when it paints,
    // so that it follows a change of appearance.
    void setWindowTint();
    // The tint it paints with now.
    std::optional<QColor> shownTint() const;
    void setCornerRadius(const std::optional<qreal>& radius);

    bool isReduced() const;

    static void paint(QPainter& painter, const QPainterPath& shape, const std::optional<QColor>& tint,
                      bool reduceGlass, const QPalette& palette);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::optional<QColor> tint_;
    bool windowTint_ = false;
    std::optional<qreal> cornerRadius_;
};

}  // namespace nemora
