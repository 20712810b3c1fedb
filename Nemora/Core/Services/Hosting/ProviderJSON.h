#pragma once

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace nemora {

// Lenient readers of the providers' answers.
namespace ProviderJSON {

// The text under `key`; throws (a decoding failure) when it is absent or not a text.
QString requiredString(const nlohmann::json& json, const char* key);
// The text under `key`; nothing when absent, null or not a text.
std::optional<QString> optionalString(const nlohmann::json& json, const char* key);
// The date under `key`; nothing when absent, not a text or not a date-time.
std::optional<QDateTime> optionalDate(const nlohmann::json& json, const char* key);

}  // namespace ProviderJSON

}  // namespace nemora
