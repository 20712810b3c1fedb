/*
 * Derives both endpoint and parameters from createsRepository, so the two agree.
 */
#include "Core/Services/Hosting/GitHubAPIRequest.h"

#include "Core/Services/Hosting/GitHubAPIEndpoint.h"

namespace nemora {

const wirehaul::EndpointType& GitHubAPIRequest::endpoint() const {
    // Both endpoints are statics, so the reference outlives this request.
    return createsRepository() ? GitHubAPIEndpoint::createRepo() : GitHubAPIEndpoint::currentUser();
}

wirehaul::Parameters GitHubAPIRequest::parameters() const {
    // The user lookup sends an empty object.
    if (!createsRepository()) return wirehaul::Parameters::object();
    return {{"name", name().toStdString()}, {"private", isPrivate()}};
}

}  // namespace nemora
