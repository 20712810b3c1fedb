#pragma once

#include <stdexcept>

namespace wirehaul {

// The built request has no URL, or its URL cannot be taken apart.
class EncodingError : public std::runtime_error {
public:
    enum class Case { malformedURLComponents, missingURL };

    static EncodingError malformedURLComponents() { return EncodingError(Case::malformedURLComponents); }
    static EncodingError missingURL() { return EncodingError(Case::missingURL); }

    Case kind() const { return case_; }

private:
    explicit EncodingError(Case c);
    Case case_;
};

}  // namespace wirehaul
