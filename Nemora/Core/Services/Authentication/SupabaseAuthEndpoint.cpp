/*
 * Hands out one shared endpoint object, created on first use, and maps its case to a path segment.
 */
#include "Core/Services/Authentication/SupabaseAuthEndpoint.h"

namespace nemora {

const SupabaseAuthEndpoint& SupabaseAuthEndpoint::refresh() {
    static const SupabaseAuthEndpoint endpoint(Case::refresh);
    return endpoint;
}

std::string SupabaseAuthEndpoint::path() const {
    switch (kind_) {
    case Case::refresh: return "token";
    }
    return {};
}

}  // namespace nemora
