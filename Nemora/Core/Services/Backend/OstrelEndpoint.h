#pragma once

#include <wirehaul/Requests/EndpointType.h>

namespace nemora {

// The language-model backend's two functions, under "<backend>/v1".
class OstrelEndpoint final : public wirehaul::EndpointType {
public:
    enum class Case { generateCommitMessage, resolveConflicts };

    static const OstrelEndpoint& generateCommitMessage();
    static const OstrelEndpoint& resolveConflicts();

    Case kind() const { return kind_; }
    // "generate-commit-message" or "resolve-conflicts".
    std::string path() const override;

private:
    explicit OstrelEndpoint(Case kind) : kind_(kind) {}
    Case kind_;
};

}  // namespace nemora
