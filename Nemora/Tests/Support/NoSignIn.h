#pragma once

#include "Core/Services/Hosting/AuthenticationRequesting.h"

namespace nemora::testing {

// A window that never asks the user to sign in.
struct NoSignIn final : AuthenticationRequesting {
    void requestAuthentication(AuthenticationRequestSource) override {}
};

}  // namespace nemora::testing
