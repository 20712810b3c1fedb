/*
 * Connects the valueChanged signals of both scroll bars to one handler and moves the two
 * connections into the returned NotificationObservation.
 */
#include "DesignSystem/Tables/BoundsChangeObservation.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <QScrollBar>

#include <memory>

namespace nemora {

NotificationObservation observeBoundsChanges(QAbstractScrollArea& scrollArea,
                                             std::function<void(QAbstractScrollArea&)> handler) {
    // Each connection stores its own copy of the lambda, so the handler sits behind a shared
    // pointer: both directions then call the same function object and share its state.
    auto shared = std::make_shared<std::function<void(QAbstractScrollArea&)>>(std::move(handler));
    QPointer<QAbstractScrollArea> weak(&scrollArea);
    auto report = [weak, shared] {
        if (weak) (*shared)(*weak);
    };
    std::vector<QMetaObject::Connection> connections;
    connections.push_back(QObject::connect(scrollArea.verticalScrollBar(), &QScrollBar::valueChanged, &scrollArea, report));
    connections.push_back(QObject::connect(scrollArea.horizontalScrollBar(), &QScrollBar::valueChanged, &scrollArea, report));
    return NotificationObservation(std::move(connections));
}

}  // namespace nemora
