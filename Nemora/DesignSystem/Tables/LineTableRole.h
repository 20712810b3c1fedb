#pragma once

#include <Qt>

namespace nemora {

// The item roles a line table reads besides the display text.
enum LineTableRole : int {
    // A RowBackground; no value paints no background.
    RowBackgroundRole = Qt::UserRole + 1,
};

}  // namespace nemora
