#pragma once

#include "Core/Services/Backend/GenerateCommitMessageBody.h"
#include "Core/Services/Backend/ResolveConflictsBody.h"

#include <wirehaul/Requests/Requestable.h>

#include <variant>

namespace nemora {

// A call of the language-model backend: POST with a JSON body and the
// session's bearer token; 30 seconds for a commit message, 180 for conflicts.
class OstrelRequest final : public wirehaul::Requestable {
public:
    using Payload = std::variant<GenerateCommitMessageBody, ResolveConflictsBody>;

    static OstrelRequest generateCommitMessage(GenerateCommitMessageBody body);
    static OstrelRequest resolveConflicts(ResolveConflictsBody body);

    const Payload& payload() const { return payload_; }

    wirehaul::Request::Authorization authorization() const override {
        return wirehaul::Request::Authorization::bearer;
    }
    double timeoutInterval() const override;
    // The whole call gets as long as the answer may keep it waiting: a
    // model's answer can take most of the time-out to start.
    double deadlineInterval() const override { return timeoutInterval(); }
    std::optional<nlohmann::json> body() const override;
    wirehaul::Request::Encoding encoding() const override { return wirehaul::Request::Encoding::json; }
    wirehaul::HTTP::Method httpMethod() const override { return wirehaul::HTTP::Method::post; }
    const wirehaul::EndpointType& endpoint() const override;

private:
    explicit OstrelRequest(Payload payload) : payload_(std::move(payload)) {}
    Payload payload_;
};

}  // namespace nemora
