#include "Core/Services/Hosting/GitHubAPIRequest.h"

#include "Core/Services/Hosting/GitHubAPIEndpoint.h"

namespace nemora {

wirehaul::HTTP::Method GitHubAPIRequest::httpMethod() const {
    return kind_ == Case::createRepo ? wirehaul::HTTP::Method::post : wirehaul::HTTP::Method::get;
}

const wirehaul::EndpointType& GitHubAPIRequest::endpoint() const {
    return kind_ == Case::createRepo ? GitHubAPIEndpoint::createRepo() : GitHubAPIEndpoint::currentUser();
}

wirehaul::Request::Encoding GitHubAPIRequest::encoding() const {
    return kind_ == Case::createRepo ? wirehaul::Request::Encoding::json : wirehaul::Request::Encoding::query;
}

wirehaul::Parameters GitHubAPIRequest::parameters() const {
    if (kind_ != Case::createRepo) return wirehaul::Parameters::object();
    return {{"name", name_.toStdString()}, {"private", isPrivate_}};
}

}  // namespace nemora
