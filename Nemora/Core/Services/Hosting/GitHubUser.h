#pragma once

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace nemora {

// The signed-in account as its provider reports it (a GitLab user is turned
// into one). Only "login" is required; the other fields read as nothing when
// absent, null or of another type.
struct GitHubUser {
    QString login;
    std::optional<QString> name;
    std::optional<QString> email;
    std::optional<QString> avatarUrl;
    std::optional<QDateTime> createdAt;

    bool operator==(const GitHubUser&) const = default;
};

void from_json(const nlohmann::json& json, GitHubUser& user);

}  // namespace nemora
