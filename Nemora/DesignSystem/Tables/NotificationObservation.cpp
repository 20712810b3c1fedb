/*
 * Keeps a list of signal connections and cuts them on reset, on destruction or before a move
 * assignment takes over another token's list. A moved-from token is left empty and disconnects
 * nothing.
 */
#include "DesignSystem/Tables/NotificationObservation.h"

#include <QObject>

#include <utility>

namespace nemora {

NotificationObservation::NotificationObservation(std::vector<QMetaObject::Connection> connections)
    : connections_(std::move(connections)) {}

NotificationObservation::NotificationObservation(NotificationObservation&& other) noexcept
    : connections_(std::exchange(other.connections_, {})) {}

NotificationObservation& NotificationObservation::operator=(NotificationObservation&& other) noexcept {
    // Without this check a self-move would disconnect the token's own connections.
    if (this != &other) {
        reset();
        connections_ = std::exchange(other.connections_, {});
    }
    return *this;
}

NotificationObservation::~NotificationObservation() {
    reset();
}

void NotificationObservation::reset() {
    for (const QMetaObject::Connection& connection : connections_) QObject::disconnect(connection);
    connections_.clear();
}

}  // namespace nemora
