/*
 * Offers each endpoint as one shared constant whose relative path follows from its kind.
 */
#include "Core/Services/Hosting/GitHubAPIEndpoint.h"

namespace nemora {

const GitHubAPIEndpoint& GitHubAPIEndpoint::currentUser() {
    // Built on first use and kept until the program exits, so references to it stay valid.
    static const GitHubAPIEndpoint endpoint(Case::currentUser);
    return endpoint;
}

const GitHubAPIEndpoint& GitHubAPIEndpoint::createRepo() {
    static const GitHubAPIEndpoint endpoint(Case::createRepo);
    return endpoint;
}

std::string GitHubAPIEndpoint::path() const {
    switch (kind_) {
    case Case::currentUser: return "user";
    case Case::createRepo: return "user/repos";
    }
    return {};
}

}  // namespace nemora
