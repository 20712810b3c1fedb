#pragma once

#include <stdexcept>

namespace wirehaul {

// The error of a bearer-token source. Its one case: no token is held.
class TokenProvidableError : public std::runtime_error {
public:
    enum class Case { missing };

    static TokenProvidableError missing() { return TokenProvidableError(Case::missing); }

    Case kind() const { return case_; }
    bool operator==(const TokenProvidableError& other) const { return case_ == other.case_; }

private:
    explicit TokenProvidableError(Case c) : std::runtime_error("The token is missing."), case_(c) {}
    Case case_;
};

}  // namespace wirehaul
