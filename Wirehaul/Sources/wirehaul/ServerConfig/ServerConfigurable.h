#pragma once

#include <wirehaul/HTTP/Headers.h>
#include <wirehaul/HTTP/URL.h>

namespace wirehaul {

class Requestable;

// What a server configuration supplies: the base URL and each request's headers.
class ServerConfigurable {
public:
    virtual ~ServerConfigurable() = default;
    virtual const URL& baseURL() const = 0;
    virtual HTTP::Headers header(const Requestable& request) const = 0;
};

}  // namespace wirehaul
