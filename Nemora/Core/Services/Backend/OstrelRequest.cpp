/*
 * Derives everything about a backend call from the payload alternative it holds, so time-out, body
 * and endpoint match one another.
 */
#include "Core/Services/Backend/OstrelRequest.h"

#include "Core/Services/Backend/OstrelEndpoint.h"

namespace nemora {

OstrelRequest OstrelRequest::generateCommitMessage(GenerateCommitMessageBody body) {
    return OstrelRequest(std::move(body));
}

OstrelRequest OstrelRequest::resolveConflicts(ResolveConflictsBody body) {
    return OstrelRequest(std::move(body));
}

double OstrelRequest::timeoutInterval() const {
    return std::holds_alternative<ResolveConflictsBody>(payload_) ? 180 : 30;
}

std::optional<nlohmann::json> OstrelRequest::body() const {
    // The conversion uses the to_json of whichever body is held, so a new alternative needs its
    // own.
    return std::visit([](const auto& body) { return nlohmann::json(body); }, payload_);
}

const wirehaul::EndpointType& OstrelRequest::endpoint() const {
    // A payload that is not a conflict body takes the commit-message endpoint; a third alternative
    // would need its own test here.
    if (std::holds_alternative<ResolveConflictsBody>(payload_)) return OstrelEndpoint::resolveConflicts();
    return OstrelEndpoint::generateCommitMessage();
}

}  // namespace nemora
