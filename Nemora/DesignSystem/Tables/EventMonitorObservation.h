#pragma once

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QEvent;

namespace nemora {

// An event filter on an object for as long as this token lives. The handler
// returns true to stop the event.
class EventMonitorObservation {
public:
    using Handler = std::function<bool(QObject* watched, QEvent* event)>;

    // No token for a missing object or an empty handler.
    static std::optional<EventMonitorObservation> install(QObject* watched, Handler handler);

    EventMonitorObservation(EventMonitorObservation&& other) noexcept;
    EventMonitorObservation& operator=(EventMonitorObservation&& other) noexcept;
    EventMonitorObservation(const EventMonitorObservation&) = delete;
    EventMonitorObservation& operator=(const EventMonitorObservation&) = delete;
    ~EventMonitorObservation();

private:
    EventMonitorObservation(QObject* watched, std::unique_ptr<QObject> filter);
    void remove();

    QPointer<QObject> watched_;
    std::unique_ptr<QObject> filter_;
};

}  // namespace nemora
