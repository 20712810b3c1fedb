#pragma once

#include <QString>

#include <nlohmann/json.hpp>

namespace nemora {

// A newly created hosted repository: its clone address ("clone_url").
struct CreateRepoResponse {
    QString cloneURL;
    bool operator==(const CreateRepoResponse&) const = default;
};

void from_json(const nlohmann::json& json, CreateRepoResponse& response);

}  // namespace nemora
