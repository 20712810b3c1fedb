#pragma once

#include "Core/Services/GitHub/GitAuthProvider.h"

namespace nemora {

// What the repository model sees of the sign-in state.
class GitHubAuthManaging {
public:
    virtual ~GitHubAuthManaging() = default;
    virtual bool isAuthenticated() const = 0;
    virtual GitAuthProvider connectedProvider() const = 0;
};

}  // namespace nemora
