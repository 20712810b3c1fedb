#pragma once

#include <wirehaul/HTTP/URL.h>

#include <string>
#include <string_view>

namespace wirehaul {

// The URL the text denotes; throws URLError(badURL) when it is not one.
URL asURL(std::string_view text);

// Base64 of "user:password" for a basic "Authorization" value.
std::string basicAuthentication(std::string_view user, std::string_view password);

// Standard Base64 with padding and no line breaks.
std::string base64Encode(std::string_view bytes);

}  // namespace wirehaul
