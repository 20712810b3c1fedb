#pragma once

#include <QPointF>

namespace nemora {

// What a line table's owner hears of the mouse over the table.
class HoverTableCoordinating {
public:
    virtual ~HoverTableCoordinating() = default;

    // The position in the table's content coordinates: rows laid end to end
    // from the first, so the row under it is found the same way when scrolled.
    virtual void handleMouseMoved(QPointF contentPoint) = 0;
    // The mouse left the table.
    virtual void handleMouseExited() = 0;
};

}  // namespace nemora
