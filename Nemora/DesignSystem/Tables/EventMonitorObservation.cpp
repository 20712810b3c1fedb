/*
 * Runs a callable as a Qt event filter and ties the filter's installation to a move-only token.
 * Destroying a token or assigning over it goes through remove, which detaches the filter and
 * deletes it.
 */
#include "DesignSystem/Tables/EventMonitorObservation.h"

#include <QObject>

#include <utility>

namespace nemora {

namespace {

class HandlerFilter : public QObject {
public:
    explicit HandlerFilter(EventMonitorObservation::Handler handler) : handler_(std::move(handler)) {}

    bool eventFilter(QObject* watched, QEvent* event) override { return handler_(watched, event); }

private:
    EventMonitorObservation::Handler handler_;
};

}  // namespace

std::optional<EventMonitorObservation> EventMonitorObservation::install(QObject* watched, Handler handler) {
    if (!watched || !handler) return std::nullopt;
    auto filter = std::make_unique<HandlerFilter>(std::move(handler));
    // installEventFilter takes no ownership. The token keeps the filter on the heap, so its
    // address stays valid when the token moves.
    watched->installEventFilter(filter.get());
    return EventMonitorObservation(watched, std::move(filter));
}

EventMonitorObservation::EventMonitorObservation(QObject* watched, std::unique_ptr<QObject> filter)
    : watched_(watched), filter_(std::move(filter)) {}

EventMonitorObservation::EventMonitorObservation(EventMonitorObservation&& other) noexcept
    : watched_(std::exchange(other.watched_, nullptr)), filter_(std::move(other.filter_)) {}

EventMonitorObservation& EventMonitorObservation::operator=(EventMonitorObservation&& other) noexcept {
    if (this != &other) {
        // The old filter must come off before watched_ changes, or removeEventFilter would go to
        // the wrong object.
        remove();
        watched_ = std::exchange(other.watched_, nullptr);
        filter_ = std::move(other.filter_);
    }
    return *this;
}

EventMonitorObservation::~EventMonitorObservation() {
    remove();
}

void EventMonitorObservation::remove() {
    // watched_ reads null once its object is destroyed; a moved-from token has no filter.
    if (filter_ && watched_) watched_->removeEventFilter(filter_.get());
    filter_.reset();
}

}  // namespace nemora
