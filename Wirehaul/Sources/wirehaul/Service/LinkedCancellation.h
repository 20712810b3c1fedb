#pragma once

#include <base/CancellationRegistration.h>
#include <base/CancellationToken.h>

namespace wirehaul::Network {

// A token cancelled when either of two others is, for as long as it lives.
class LinkedCancellation {
public:
    LinkedCancellation(const base::CancellationToken& first, const base::CancellationToken& second)
        : firstLink_(first, [token = token_] { token.cancel(); }),
          secondLink_(second, [token = token_] { token.cancel(); }) {}

    const base::CancellationToken& token() const { return token_; }

private:
    base::CancellationToken token_;
    base::CancellationRegistration firstLink_;
    base::CancellationRegistration secondLink_;
};

}  // namespace wirehaul::Network
