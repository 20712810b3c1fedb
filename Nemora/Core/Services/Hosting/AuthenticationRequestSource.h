#pragma once

#include "Core/Services/Analytics/RawValueEnum.h"

namespace nemora {

// Why the user is asked to sign in.
enum class AuthenticationRequestSource { repositoryAction, commitMessageGeneration };

template <>
struct RawValues<AuthenticationRequestSource> {
    static constexpr const char* values[] = {"repositoryAction", "commitMessageGeneration"};
};

}  // namespace nemora
