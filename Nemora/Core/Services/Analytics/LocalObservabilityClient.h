#pragma once

#include "Core/Services/Analytics/ObservabilityClient.h"

#include <QStringList>

#include <functional>

namespace nemora {

// The process's client of the hosted service. It keeps the service's state
// (configuration, collection switch, user ids, the recent breadcrumbs) and
// hands collected events and error records to a delivery function; none is
// installed until a transport for the service exists, so nothing leaves the
// process.
class LocalObservabilityClient : public ObservabilityClient {
public:
    struct Record {
        enum class Kind { event, error } kind;
        QString name;  // the event name, or the error's description
        QVariantMap parameters;
    };
    using Delivery = std::function<void(const Record&)>;

    static LocalObservabilityClient& shared();

    bool isConfigured() const override { return isConfigured_; }
    void configure(const QJsonObject& configuration) override;
    void setAnalyticsCollectionEnabled(bool enabled) override { collectionEnabled_ = enabled; }
    void logEvent(const QString& name, const QVariantMap& parameters) override;
    void setAnalyticsUserID(const std::optional<QString>& userID) override { analyticsUserID_ = userID; }
    void appendCrashLog(const QString& line) override;
    void recordError(const QString& domain, int code, const QString& description,
                     const QVariantMap& userInfo) override;
    void setCrashUserID(const QString& userID) override { crashUserID_ = userID; }

    void setDelivery(Delivery delivery) { delivery_ = std::move(delivery); }

    const QJsonObject& configuration() const { return configuration_; }

private:
    bool isConfigured_ = false;
    QJsonObject configuration_;
    bool collectionEnabled_ = false;
    std::optional<QString> analyticsUserID_;
    QString crashUserID_;
    QStringList crashLog_;
    Delivery delivery_;
};

}  // namespace nemora
