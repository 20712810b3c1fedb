#pragma once

#include <wirehaul/Protocols/TokenResult.h>

#include <string>

namespace wirehaul {

// A bearer-token source. token() is read synchronously while headers are
// built, from whichever thread sends the request, so it must be cheap and
// safe to call from any thread.
class TokenProvidable {
public:
    virtual ~TokenProvidable() = default;

    virtual TokenResult token() const = 0;
    virtual void setToken(std::string token) = 0;
    virtual void reset() = 0;
};

}  // namespace wirehaul
