#pragma once

#include <QMenu>

namespace nemora {

// A QMenu that draws the titles of destructive items in the system red.
class ContextMenu : public QMenu {
    Q_OBJECT

public:
    // Marks an action of this menu as destructive.
    static constexpr const char* destructiveProperty = "nemoraDestructive";

    explicit ContextMenu(QWidget* parent = nullptr) : QMenu(parent) {}

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
};

}  // namespace nemora
