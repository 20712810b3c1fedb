/*
 * Gates events and error records on the client's state and passes what gets through to the
 * delivery function. Events need both configuration and the collection switch; errors need
 * configuration alone.
 */
#include "Core/Services/Analytics/LocalObservabilityClient.h"

namespace nemora {

namespace {
constexpr qsizetype crashLogLimit = 200;
}

LocalObservabilityClient& LocalObservabilityClient::shared() {
    // Created on the first call and shared from then on.
    static LocalObservabilityClient client;
    return client;
}

void LocalObservabilityClient::configure(const QJsonObject& configuration) {
    configuration_ = configuration;
    isConfigured_ = true;
}

void LocalObservabilityClient::logEvent(const QString& name, const QVariantMap& parameters) {
    if (!isConfigured_ || !collectionEnabled_) return;
    if (delivery_) delivery_({Record::Kind::event, name, parameters});
}

void LocalObservabilityClient::appendCrashLog(const QString& line) {
    crashLog_.append(line);
    // The 201st line pushes out the oldest, leaving the latest 200.
    if (crashLog_.size() > crashLogLimit) crashLog_.removeFirst();
}

void LocalObservabilityClient::recordError(const QString& domain, int code, const QString& description,
                                           const QVariantMap& userInfo) {
    if (!isConfigured_) return;
    QVariantMap parameters = userInfo;
    // insert replaces an existing key, so these fields win over same-named entries in userInfo.
    parameters.insert(QStringLiteral("domain"), domain);
    parameters.insert(QStringLiteral("code"), code);
    if (!crashUserID_.isEmpty()) parameters.insert(QStringLiteral("user_id"), crashUserID_);
    parameters.insert(QStringLiteral("log"), crashLog_);
    if (delivery_) delivery_({Record::Kind::error, description, parameters});
}

}  // namespace nemora
