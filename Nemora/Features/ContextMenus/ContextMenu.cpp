#include "Features/ContextMenus/ContextMenu.h"

#include "DesignSystem/DesignKit.h"


#include <QAction>
#include <QStyleOptionMenuItem>

namespace nemora {

void ContextMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const {
    QMenu::initStyleOption(option, action);
    if (!action || !action->property(destructiveProperty).toBool() || !action->isEnabled()) return;
    const QColor red = DesignKit::Color::red(option->palette);
    option->palette.setColor(QPalette::Text, red);
    option->palette.setColor(QPalette::ButtonText, red);
    option->palette.setColor(QPalette::WindowText, red);
    // Selected rows keep the highlighted text colour, readable on the accent.
}

}  // namespace nemora
