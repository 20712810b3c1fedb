#pragma once

#include <string>

namespace wirehaul {

// The path of one endpoint, appended to the server's base URL.
class EndpointType {
public:
    virtual ~EndpointType() = default;
    virtual std::string path() const = 0;
};

}  // namespace wirehaul
