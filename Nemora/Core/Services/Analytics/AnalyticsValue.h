#pragma once

#include <QString>
#include <QVariant>

#include <variant>

namespace nemora {

// One property value of an analytics event: a text, a 64-bit integer, a real
// or a Boolean. Equal when of the same kind with equal payloads.
class AnalyticsValue {
public:
    static AnalyticsValue string(QString value) { return AnalyticsValue(std::move(value)); }
    static AnalyticsValue integer(qint64 value) { return AnalyticsValue(value); }
    static AnalyticsValue real(double value) { return AnalyticsValue(value); }
    static AnalyticsValue boolean(bool value) { return AnalyticsValue(value); }

    // The payload itself, for handing to a service.
    QVariant primitiveValue() const;

    const std::variant<QString, qint64, double, bool>& value() const { return value_; }

    friend bool operator==(const AnalyticsValue&, const AnalyticsValue&) = default;

private:
    template <typename T>
    explicit AnalyticsValue(T value) : value_(std::move(value)) {}

    std::variant<QString, qint64, double, bool> value_;
};

}  // namespace nemora
