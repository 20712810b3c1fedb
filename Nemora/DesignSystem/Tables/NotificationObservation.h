#pragma once

#include <QMetaObject>

#include <vector>

namespace nemora {

// Owning this token is owning its connections: destroying or resetting it
// disconnects them.
class NotificationObservation {
public:
    NotificationObservation() = default;
    explicit NotificationObservation(std::vector<QMetaObject::Connection> connections);
    NotificationObservation(NotificationObservation&& other) noexcept;
    NotificationObservation& operator=(NotificationObservation&& other) noexcept;
    NotificationObservation(const NotificationObservation&) = delete;
    NotificationObservation& operator=(const NotificationObservation&) = delete;
    ~NotificationObservation();

    void reset();
    bool isActive() const { return !connections_.empty(); }

private:
    std::vector<QMetaObject::Connection> connections_;
};

}  // namespace nemora
