#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>
#include <optional>

namespace nemora {

class HoverActionButton;

// Owns the one hover button of a line table, created once on the table's
// viewport and only moved, retitled, shown and hidden as the mouse goes
// from row to row. Moving between rows of the same tint and tooltip leaves
// both untouched.
class HoverActionButtonController : public QObject {
    Q_OBJECT

public:
    explicit HoverActionButtonController(QWidget* viewport);
    ~HoverActionButtonController() override;

    HoverActionButton* button() const { return button_; }
    // Set by the owning table; runs on mouse press over the button.
    std::function<void()> onClick;

    // `rect` in the viewport's coordinates.
    void show(const QRect& rect, const QString& label, const QColor& tint, const QString& tooltip);
    void hide();

private:
    QPointer<HoverActionButton> button_;
    std::optional<QColor> lastTint_;
    std::optional<QString> lastTooltip_;
};

}  // namespace nemora
