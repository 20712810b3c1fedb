#pragma once

namespace nemora {

// How runCatching treats a failure that is not a cancellation.
enum class ErrorPresentationPolicy {
    alert,   // show the error alert
    silent,  // show nothing; only the caller's follow-up runs
};

}  // namespace nemora
