/*
 * Picks the process's reporter: it checks the environment for a test run, reads the bundled JSON
 * configuration, and either returns a reporter that drops everything or prepares the client and
 * wraps it.
 */
#include "Core/Services/Analytics/ObservabilityBootstrap.h"

#include "Core/Services/Analytics/CloudObservabilityReporter.h"
#include "Core/Services/Analytics/LocalObservabilityClient.h"
#include "Core/Services/Analytics/NoopObservabilityReporter.h"
#include "Core/Utilities/BundleExtensions.h"

#include <QFile>
#include <QJsonDocument>

namespace nemora::ObservabilityBootstrap {

std::shared_ptr<ObservabilityReporting> makeReporter(bool isUnderTests, const std::optional<QJsonObject>& configuration,
                                                     ObservabilityClient& client) {
    if (isUnderTests || !configuration) return std::make_shared<NoopObservabilityReporter>();
    if (!client.isConfigured()) client.configure(*configuration);
    client.setAnalyticsCollectionEnabled(true);
    return std::make_shared<CloudObservabilityReporter>(client);
}

std::shared_ptr<ObservabilityReporting> makeReporter() {
    const bool isUnderTests = qEnvironmentVariableIsSet(testEnvironmentVariable);
    // Under tests the bundle is not read at all.
    return makeReporter(isUnderTests, isUnderTests ? std::nullopt : bundledConfiguration(),
                        LocalObservabilityClient::shared());
}

std::optional<QJsonObject> bundledConfiguration(const QString& resource) {
    // Comes before the open, as Qt finds a resource path once its data is registered.
    registerBundleResources();
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    // Malformed JSON yields a null document, which is not an object, so it ends here along with
    // arrays.
    if (!document.isObject()) return std::nullopt;
    return document.object();
}

}  // namespace nemora::ObservabilityBootstrap
