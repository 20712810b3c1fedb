/*
 * Derives method and encoding from the same flag, so a creation is a POST with JSON and a lookup a
 * GET with query parameters.
 */
#include "Core/Services/Hosting/HostingAPIRequest.h"

namespace nemora {

wirehaul::HTTP::Method HostingAPIRequest::httpMethod() const {
    return createsRepository_ ? wirehaul::HTTP::Method::post : wirehaul::HTTP::Method::get;
}

wirehaul::Request::Encoding HostingAPIRequest::encoding() const {
    return createsRepository_ ? wirehaul::Request::Encoding::json : wirehaul::Request::Encoding::query;
}

}  // namespace nemora
