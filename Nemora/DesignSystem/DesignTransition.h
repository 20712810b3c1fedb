#pragma once

#include <QPointF>

namespace nemora {

// How a view enters and leaves: it moves in from `offset` (points) to its
// place and, when `fades`, from transparent to opaque; leaving reverses it.
struct DesignTransition {
    QPointF offset;
    bool fades = false;

    friend bool operator==(const DesignTransition&, const DesignTransition&) = default;
};

}  // namespace nemora
