/*
 * Stacks an optional icon button over a file row that fills the widget. The layout holds the row
 * alone, so the button is placed by hand on each resize, and enter and leave events show or hide
 * it through one setter.
 */
#include "DesignSystem/Components/FileRowWithHoverAction.h"

#include "DesignSystem/Components/FileRow.h"
#include "DesignSystem/Components/SecondaryButton.h"

#include <QHBoxLayout>

namespace nemora {

FileRowWithHoverAction::FileRowWithHoverAction(GitFile file, std::optional<HoverButton> hoverButton, QWidget* parent)
    : QWidget(parent), row_(new FileRow(std::move(file), this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(row_, 1);
    if (hoverButton) {
        // Over the row, not beside it: the path keeps the full width.
        button_ = new SecondaryButton(this);
        button_->setIconName(hoverButton->iconName);
        button_->setColor(hoverButton->iconColor);
        // The lambda keeps its own copy of the action, since the constructor's parameter is gone
        // by the time of a click.
        connect(button_, &QAbstractButton::clicked, this, [action = hoverButton->action] {
            if (action) action();
        });
        button_->hide();
    }
}

void FileRowWithHoverAction::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    setHovered(true);
}

void FileRowWithHoverAction::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovered(false);
}

void FileRowWithHoverAction::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!button_) return;
    const QSize size = button_->sizeHint();
    // Leaves 4 px at the right edge and centres vertically: a 200 by 24 widget puts a 20 by 20
    // button at x 176, y 2.
    button_->setGeometry(width() - 4 - size.width(), (height() - size.height()) / 2, size.width(), size.height());
}

void FileRowWithHoverAction::setHovered(bool hovered) {
    isHovered_ = hovered;
    if (button_) {
        button_->setVisible(hovered);
        if (hovered) button_->raise();
    }
}

}  // namespace nemora
