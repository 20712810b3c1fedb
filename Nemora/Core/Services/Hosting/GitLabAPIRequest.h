#pragma once

#include "Core/Services/Hosting/HostingAPIRequest.h"

namespace nemora {

// The GitLab REST calls: the signed-in user, and a new project of that user.
class GitLabAPIRequest final : public HostingAPIRequest {
public:
    static GitLabAPIRequest currentUser() { return GitLabAPIRequest(); }
    static GitLabAPIRequest createProject(const QString& name, bool isPrivate) {
        return GitLabAPIRequest(name, isPrivate);
    }

    const wirehaul::EndpointType& endpoint() const override;
    // {"name": name, "visibility": "private" or "public"} for createProject, else empty.
    wirehaul::Parameters parameters() const override;

private:
    using HostingAPIRequest::HostingAPIRequest;
};

}  // namespace nemora
