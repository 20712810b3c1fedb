#pragma once

#include "DesignSystem/Tables/NotificationObservation.h"

#include <functional>

class QAbstractScrollArea;

namespace nemora {

// Reports every move of the scroll area's content, horizontal or vertical,
// whether the user, the program or a layout change moved it. The report comes
// while the move is still in progress. The handler is not called once the
// scroll area is gone.
NotificationObservation observeBoundsChanges(QAbstractScrollArea& scrollArea,
                                             std::function<void(QAbstractScrollArea&)> handler);

}  // namespace nemora
