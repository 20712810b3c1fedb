/*
 * Reads single fields out of a provider's JSON, converting to Qt types. The required reader lets
 * the JSON library's exceptions through, while the optional ones check the type first and so treat
 * a mismatch as absence.
 */
#include "Core/Services/Hosting/ProviderJSON.h"

#include "Core/Services/Hosting/ProviderAPIDate.h"

namespace nemora::ProviderJSON {

QString requiredString(const nlohmann::json& json, const char* key) {
    return QString::fromStdString(json.at(key).get<std::string>());
}

std::optional<QString> optionalString(const nlohmann::json& json, const char* key) {
    // An answer that is not an object, such as an array, counts as having no fields.
    if (!json.is_object()) return std::nullopt;
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

std::optional<QDateTime> optionalDate(const nlohmann::json& json, const char* key) {
    if (!json.is_object()) return std::nullopt;
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string()) return std::nullopt;
    return ProviderAPIDate::parse(it->get_ref<const std::string&>());
}

}  // namespace nemora::ProviderJSON
