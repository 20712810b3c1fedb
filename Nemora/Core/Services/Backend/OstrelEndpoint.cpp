/*
 * Gives each backend function one shared endpoint object that lives as long as the program, so the
 * references handed out here can be kept, and turns its case into a path segment.
 */
#include "Core/Services/Backend/OstrelEndpoint.h"

namespace nemora {

const OstrelEndpoint& OstrelEndpoint::generateCommitMessage() {
    static const OstrelEndpoint endpoint(Case::generateCommitMessage);
    return endpoint;
}

const OstrelEndpoint& OstrelEndpoint::resolveConflicts() {
    static const OstrelEndpoint endpoint(Case::resolveConflicts);
    return endpoint;
}

std::string OstrelEndpoint::path() const {
    switch (kind_) {
    case Case::generateCommitMessage: return "generate-commit-message";
    case Case::resolveConflicts: return "resolve-conflicts";
    }
    return {};
}

}  // namespace nemora
