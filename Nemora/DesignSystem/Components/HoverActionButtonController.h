#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QRect>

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

    HoverActionButton* button() const { return button_; }
    // `rect` in the viewport's coordinates.
    void show(const QRect& rect, const QString& label, const QColor& tint, const QString& tooltip);
    void hide();

signals:
    // Mouse press over the button; the owning table acts on it.
    void clicked();

private:
    QPointer<HoverActionButton> button_;
    std::optional<QColor> lastTint_;
    std::optional<QString> lastTooltip_;
};

}  // namespace nemora
