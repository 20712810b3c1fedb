/*
 * Supplies two fixed endpoint objects whose relative path follows from their kind.
 */
#include "Core/Services/Hosting/GitLabAPIEndpoint.h"

namespace nemora {

const GitLabAPIEndpoint& GitLabAPIEndpoint::currentUser() {
    // Built on first use and kept for the life of the program, so callers may hold the returned
    // reference.
    static const GitLabAPIEndpoint endpoint(Case::currentUser);
    return endpoint;
}

const GitLabAPIEndpoint& GitLabAPIEndpoint::createProject() {
    static const GitLabAPIEndpoint endpoint(Case::createProject);
    return endpoint;
}

std::string GitLabAPIEndpoint::path() const {
    switch (kind_) {
    case Case::currentUser: return "user";
    case Case::createProject: return "projects";
    }
    return {};
}

}  // namespace nemora
