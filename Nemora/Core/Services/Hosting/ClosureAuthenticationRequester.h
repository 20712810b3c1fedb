/*
 * Adapts a plain function to the sign-in request interface, so no separate subclass is needed for
 * each use.
 */
#pragma once

#include "Core/Services/Hosting/AuthenticationRequesting.h"

#include <functional>
#include <utility>

namespace nemora {

// AuthenticationRequesting over one handler, called on the GUI thread.
class ClosureAuthenticationRequester final : public AuthenticationRequesting {
public:
    using Handler = std::function<void(AuthenticationRequestSource)>;

    explicit ClosureAuthenticationRequester(Handler handler) : handler_(std::move(handler)) {}

    void requestAuthentication(AuthenticationRequestSource source) override {
        // Calling an empty std::function throws, so without a handler the request does nothing.
        if (handler_) handler_(source);
    }

private:
    Handler handler_;
};

}  // namespace nemora
