#pragma once

#include "Core/Services/Analytics/ObservabilityClient.h"
#include "Core/Services/Analytics/ObservabilityReporting.h"

#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>

namespace nemora {

// Chooses, once at start, the reporter of the process.
namespace ObservabilityBootstrap {

// Set (to any value, even empty) when the process runs under the test runner.
inline constexpr auto testEnvironmentVariable = "XCTestConfigurationFilePath";
// The service's configuration, a bundled resource.
inline constexpr auto configurationResource = ":/nemora/ObservabilityConfiguration.json";

// The no-op reporter under tests or without a configuration; otherwise the
// client is configured (unless it already is), collection is switched on and
// a reporter over it is returned.
std::shared_ptr<ObservabilityReporting> makeReporter(bool isUnderTests,
                                                     const std::optional<QJsonObject>& configuration,
                                                     ObservabilityClient& client);

// The same with the process environment, the bundled configuration and the
// process's client.
std::shared_ptr<ObservabilityReporting> makeReporter();

// The bundled configuration, when the resource exists and holds a JSON object.
std::optional<QJsonObject> bundledConfiguration(const QString& resource = QString::fromLatin1(configurationResource));

}  // namespace ObservabilityBootstrap

}  // namespace nemora
