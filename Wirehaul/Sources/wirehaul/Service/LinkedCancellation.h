#pragma once

// Relative: the engine has an Extensions/CancellationToken.h of its own.
#include <wirehaul/Extensions/CancellationToken.h>

namespace wirehaul::Network {

// A token cancelled when either of two others is, for as long as it lives.
class LinkedCancellation {
public:
    LinkedCancellation(const CancellationToken& first, const CancellationToken& second)
        : firstLink_(first, [token = token_] { token.cancel(); }),
          secondLink_(second, [token = token_] { token.cancel(); }) {}

    const CancellationToken& token() const { return token_; }

private:
    CancellationToken token_;
    CancellationRegistration firstLink_;
    CancellationRegistration secondLink_;
};

}  // namespace wirehaul::Network
