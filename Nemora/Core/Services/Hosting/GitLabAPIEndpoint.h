#pragma once

#include <wirehaul/Requests/EndpointType.h>

namespace nemora {

// The GitLab REST endpoints used here.
class GitLabAPIEndpoint final : public wirehaul::EndpointType {
public:
    enum class Case { currentUser, createProject };

    static const GitLabAPIEndpoint& currentUser();
    static const GitLabAPIEndpoint& createProject();

    Case kind() const { return kind_; }
    // "user" and "projects".
    std::string path() const override;

private:
    explicit GitLabAPIEndpoint(Case kind) : kind_(kind) {}
    Case kind_;
};

}  // namespace nemora
