#include "Core/Services/Hosting/GitLabAPIRequest.h"

#include "Core/Services/Hosting/GitLabAPIEndpoint.h"

namespace nemora {

wirehaul::HTTP::Method GitLabAPIRequest::httpMethod() const {
    return kind_ == Case::createProject ? wirehaul::HTTP::Method::post : wirehaul::HTTP::Method::get;
}

const wirehaul::EndpointType& GitLabAPIRequest::endpoint() const {
    return kind_ == Case::createProject ? GitLabAPIEndpoint::createProject() : GitLabAPIEndpoint::currentUser();
}

wirehaul::Request::Encoding GitLabAPIRequest::encoding() const {
    return kind_ == Case::createProject ? wirehaul::Request::Encoding::json : wirehaul::Request::Encoding::query;
}

wirehaul::Parameters GitLabAPIRequest::parameters() const {
    if (kind_ != Case::createProject) return wirehaul::Parameters::object();
    return {{"name", name_.toStdString()}, {"visibility", isPrivate_ ? "private" : "public"}};
}

}  // namespace nemora
