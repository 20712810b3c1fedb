#pragma once

#include <wirehaul/Requests/EndpointType.h>

namespace nemora {

// The GitHub REST endpoints used here.
class GitHubAPIEndpoint final : public wirehaul::EndpointType {
public:
    enum class Case { currentUser, createRepo };

    static const GitHubAPIEndpoint& currentUser();
    static const GitHubAPIEndpoint& createRepo();

    Case kind() const { return kind_; }
    // "user" and "user/repos".
    std::string path() const override;

private:
    explicit GitHubAPIEndpoint(Case kind) : kind_(kind) {}
    Case kind_;
};

}  // namespace nemora
