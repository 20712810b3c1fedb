#pragma once

#include "Core/Utilities/Cancellation.h"

#include <optional>

namespace nemora {

// For work where only the newest run counts (a reload, a diff for the file
// selected now): each run takes a token from next(), which cancels the token
// of the run before it. A superseded run resumes with base::CancellationError and
// shows nothing.
class SupersedingToken {
public:
    SupersedingToken() = default;
    SupersedingToken(const SupersedingToken&) = delete;
    SupersedingToken& operator=(const SupersedingToken&) = delete;
    ~SupersedingToken() { cancel(); }

    base::CancellationToken next();
    void cancel();

private:
    std::optional<base::CancellationToken> current_;
};

}  // namespace nemora
