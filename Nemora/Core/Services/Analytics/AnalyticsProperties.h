#pragma once

#include "Core/Services/Analytics/AnalyticsValue.h"

#include <QMap>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace nemora {

// The properties of an event or a crash-record context, by key. The typed
// setters store a present value and leave the dictionary unchanged for an
// absent one, so optional properties are simply left out.
class AnalyticsProperties {
public:
    AnalyticsProperties() = default;
    AnalyticsProperties(std::initializer_list<std::pair<const QString, AnalyticsValue>> entries) : entries_(entries) {}

    void insert(const QString& key, AnalyticsValue value) { entries_.insert(key, std::move(value)); }
    void setString(const QString& key, const std::optional<QString>& value);
    void setInt(const QString& key, std::optional<qint64> value);
    void setDouble(const QString& key, std::optional<double> value);
    void setBool(const QString& key, std::optional<bool> value);

    bool contains(const QString& key) const { return entries_.contains(key); }
    std::optional<AnalyticsValue> value(const QString& key) const;
    qsizetype size() const { return entries_.size(); }
    bool isEmpty() const { return entries_.isEmpty(); }
    QStringList keys() const { return entries_.keys(); }
    const QMap<QString, AnalyticsValue>& entries() const { return entries_; }

    // Every value replaced by its primitive value; keys unchanged.
    QVariantMap primitiveValues() const;

    friend bool operator==(const AnalyticsProperties&, const AnalyticsProperties&) = default;

private:
    QMap<QString, AnalyticsValue> entries_;
};

}  // namespace nemora
