#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace nemora {

// What the observability reporter needs of the analytics and crash-report
// service's client library.
class ObservabilityClient {
public:
    virtual ~ObservabilityClient() = default;

    virtual bool isConfigured() const = 0;
    virtual void configure(const QJsonObject& configuration) = 0;
    virtual void setAnalyticsCollectionEnabled(bool enabled) = 0;
    virtual void logEvent(const QString& name, const QVariantMap& parameters) = 0;
    virtual void setAnalyticsUserID(const std::optional<QString>& userID) = 0;
    // A breadcrumb attached to later crash records.
    virtual void appendCrashLog(const QString& line) = 0;
    virtual void recordError(const QString& domain, int code, const QString& description,
                             const QVariantMap& userInfo) = 0;
    virtual void setCrashUserID(const QString& userID) = 0;
};

}  // namespace nemora
