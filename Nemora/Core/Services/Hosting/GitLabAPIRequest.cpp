/*
 * Picks the GitLab endpoint and the body fields from the one flag in the base class, which also
 * decides the method and the encoding there, so the four agree.
 */
#include "Core/Services/Hosting/GitLabAPIRequest.h"

#include "Core/Services/Hosting/GitLabAPIEndpoint.h"

namespace nemora {

const wirehaul::EndpointType& GitLabAPIRequest::endpoint() const {
    return createsRepository() ? GitLabAPIEndpoint::createProject() : GitLabAPIEndpoint::currentUser();
}

wirehaul::Parameters GitLabAPIRequest::parameters() const {
    if (!createsRepository()) return wirehaul::Parameters::object();
    return {{"name", name().toStdString()}, {"visibility", isPrivate() ? "private" : "public"}};
}

}  // namespace nemora
