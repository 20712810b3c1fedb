#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wirehaul::HTTP {

// Raw values are lower case; the transport puts the upper-case token on the wire.
enum class Method { get, post, delete_, put, patch, head };

std::string rawValue(Method method);
// Accepts exactly the six lower-case names.
std::optional<Method> methodFromRawValue(std::string_view text);
// The token sent on the wire ("GET", "POST", ...).
std::string wireToken(Method method);

}  // namespace wirehaul::HTTP
