#pragma once

#include <wirehaul/Requests/EndpointType.h>

namespace nemora {

// The account backend's API endpoints, under "/auth/v1".
class SupabaseAuthEndpoint final : public wirehaul::EndpointType {
public:
    enum class Case { refresh };

    static const SupabaseAuthEndpoint& refresh();

    Case kind() const { return kind_; }
    // "token" for refresh.
    std::string path() const override;

private:
    explicit SupabaseAuthEndpoint(Case kind) : kind_(kind) {}
    Case kind_;
};

}  // namespace nemora
