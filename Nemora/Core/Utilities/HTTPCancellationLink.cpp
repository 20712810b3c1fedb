#include "Core/Utilities/HTTPCancellationLink.h"

namespace nemora {

HTTPCancellationLink::HTTPCancellationLink(const CancellationToken& token) : token_(token) {
    // The callback holds its own copy of the shared state, so a late run is harmless.
    callback_ = token_.onCancel([httpToken = httpToken_] { httpToken.cancel(); });
}

HTTPCancellationLink::~HTTPCancellationLink() {
    if (callback_ != 0) token_.removeCallback(callback_);
}

}  // namespace nemora
