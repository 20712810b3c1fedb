/*
 * Stands in for the real analytics sink in tests. Tracking appends a copy of each event to one
 * list in call order, and the readers answer from that list under the same mutex. They hand out
 * copies, so a result stays valid while other threads track or clear.
 */
#pragma once

#include "Core/Services/Analytics/AnalyticsReporting.h"

#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>
#include <vector>

namespace nemora::testing {

// Keeps every tracked event (its name and properties); safe from any thread.
class RecordingAnalyticsReporter final : public AnalyticsReporting {
public:
    struct Event {
        QString name;
        AnalyticsProperties properties;
    };

    void track(const AnalyticsEvent& event) override {
        Event recorded{event.name(), event.properties()};
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(recorded));
    }

    std::vector<Event> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    QStringList names() const {
        std::lock_guard lock(mutex_);
        QStringList result;
        for (const auto& event : events_) result.append(event.name);
        return result;
    }
    // Takes no lock here because names() does, and one thread must not lock a std::mutex twice.
    qsizetype count(const QString& name) const { return names().count(name); }
    // The latest event of that name.
    std::optional<Event> last(const QString& name) const {
        std::lock_guard lock(mutex_);
        // Searched from the newest end, so the first match is the latest.
        for (auto it = events_.rbegin(); it != events_.rend(); ++it) {
            if (it->name == name) return *it;
        }
        return std::nullopt;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        events_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<Event> events_;
};

}  // namespace nemora::testing
