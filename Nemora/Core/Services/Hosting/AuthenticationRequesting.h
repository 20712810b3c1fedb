#pragma once

#include "Core/Services/Hosting/AuthenticationRequestSource.h"

namespace nemora {

// Asks the user to sign in (the shell opens the account settings).
class AuthenticationRequesting {
public:
    virtual ~AuthenticationRequesting() = default;
    virtual void requestAuthentication(AuthenticationRequestSource source) = 0;
};

}  // namespace nemora
