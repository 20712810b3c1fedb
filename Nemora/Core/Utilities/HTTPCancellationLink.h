#pragma once

#include "Core/Utilities/Cancellation.h"

// Relative to the HTTP client's folders: the engine has headers of these names too.
#include "Service/LinkedCancellation.h"

namespace nemora {

// The HTTP client's token for a call made on behalf of work that the
// application cancels with its own token: cancelling `token` cancels the call
// (which then throws the HTTP client's CancellationError, which isCancellation
// knows). The link holds while the object lives.
class HTTPCancellationLink {
public:
    explicit HTTPCancellationLink(const CancellationToken& token);
    ~HTTPCancellationLink();

    HTTPCancellationLink(const HTTPCancellationLink&) = delete;
    HTTPCancellationLink& operator=(const HTTPCancellationLink&) = delete;

    const wirehaul::CancellationToken& token() const { return httpToken_; }

private:
    CancellationToken token_;
    wirehaul::CancellationToken httpToken_;
    CancellationToken::CallbackId callback_ = 0;
};

}  // namespace nemora
