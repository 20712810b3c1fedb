/*
 * Stores typed values under text keys and hands them out again, one at a time or as a plain
 * QVariantMap. The typed setters all go through insert(), so a present value replaces an earlier
 * one under the same key.
 */
#include "Core/Services/Analytics/AnalyticsProperties.h"

namespace nemora {

// An absent value does not erase an earlier entry with this key. A present but empty text is still
// stored.
void AnalyticsProperties::setString(const QString& key, const std::optional<QString>& value) {
    if (value) insert(key, AnalyticsValue::string(*value));
}

void AnalyticsProperties::setInt(const QString& key, std::optional<qint64> value) {
    if (value) insert(key, AnalyticsValue::integer(*value));
}

void AnalyticsProperties::setDouble(const QString& key, std::optional<double> value) {
    if (value) insert(key, AnalyticsValue::real(*value));
}

void AnalyticsProperties::setBool(const QString& key, std::optional<bool> value) {
    if (value) insert(key, AnalyticsValue::boolean(*value));
}

// Returns a copy, or nullopt for an unknown key, so a missing property is distinct from a stored 0
// or false.
std::optional<AnalyticsValue> AnalyticsProperties::value(const QString& key) const {
    const auto found = entries_.constFind(key);
    if (found == entries_.constEnd()) return std::nullopt;
    return found.value();
}

QVariantMap AnalyticsProperties::primitiveValues() const {
    QVariantMap result;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) result.insert(it.key(), it.value().primitiveValue());
    return result;
}

}  // namespace nemora
