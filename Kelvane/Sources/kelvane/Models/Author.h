#pragma once

#include <string>

namespace kelvane {

// The person and time that authored or committed a commit.
struct Author {
    std::string name;
    std::string email;
    // Seconds since 1970-01-01 00:00:00 UTC.
    double timestamp = 0;
    // Never filled by the log parse; kept for callers that know it.
    std::string timezone;
};

}  // namespace kelvane
