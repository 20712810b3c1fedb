/*
 * Stands in for the real crash sink in tests. Recording appends the error type and its context to
 * one list, and the readers copy what they need out of it under a shared mutex. Records keep the
 * order in which threads got the lock, so the last one is the latest to be stored.
 */
#pragma once

#include "Core/Services/Analytics/CrashReporting.h"

#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>
#include <vector>

namespace nemora::testing {

// Keeps every non-fatal error record; safe from any thread.
class RecordingCrashReporter final : public CrashReporting {
public:
    struct Record {
        QString errorType;
        AnalyticsProperties context;
    };

    void record(const QString& errorType, const AnalyticsProperties& context) override {
        std::lock_guard lock(mutex_);
        records_.push_back(Record{errorType, context});
    }

    std::vector<Record> records() const {
        std::lock_guard lock(mutex_);
        return records_;
    }
    QStringList errorTypes() const {
        std::lock_guard lock(mutex_);
        QStringList result;
        for (const auto& record : records_) result.append(record.errorType);
        return result;
    }
    std::size_t count() const {
        std::lock_guard lock(mutex_);
        return records_.size();
    }
    std::optional<Record> last() const {
        std::lock_guard lock(mutex_);
        // back() on an empty vector is undefined, so the empty case leaves first.
        if (records_.empty()) return std::nullopt;
        return records_.back();
    }
    // A text value of the latest record's context ("area", "outcome", ...).
    std::optional<QString> lastContextText(const QString& key) const {
        // last() locks and returns a copy, so the lookup below needs no lock. An empty result
        // means either no record yet or no such key in the latest one.
        const auto latest = last();
        if (!latest) return std::nullopt;
        const auto value = latest->context.value(key);
        if (!value) return std::nullopt;
        return value->primitiveValue().toString();
    }
    void clear() {
        std::lock_guard lock(mutex_);
        records_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<Record> records_;
};

}  // namespace nemora::testing
