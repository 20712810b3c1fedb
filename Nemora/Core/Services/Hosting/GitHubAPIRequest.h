#pragma once

#include "Core/Services/Hosting/HostingAPIRequest.h"

namespace nemora {

// The GitHub REST calls: the signed-in user, and a new repository of that
// user.
class GitHubAPIRequest final : public HostingAPIRequest {
public:
    static GitHubAPIRequest currentUser() { return GitHubAPIRequest(); }
    static GitHubAPIRequest createRepo(const QString& name, bool isPrivate) { return GitHubAPIRequest(name, isPrivate); }

    const wirehaul::EndpointType& endpoint() const override;
    // {"name": name, "private": isPrivate} for createRepo, else empty.
    wirehaul::Parameters parameters() const override;

private:
    using HostingAPIRequest::HostingAPIRequest;
};

}  // namespace nemora
