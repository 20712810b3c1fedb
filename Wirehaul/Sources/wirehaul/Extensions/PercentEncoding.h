#pragma once

#include <string>
#include <string_view>

namespace wirehaul {

// Character sets the URL and body encoders allow through unescaped.
enum class AllowedCharacters {
    query,          // a query component as a whole
    path,           // a path, slashes kept
    queryItem,      // a query item's name or value: unreserved characters only
    formField,      // query minus "&", "=" and "+"
};

std::string percentEncode(std::string_view text, AllowedCharacters allowed);
// Decodes %XX escapes; a broken escape stays as it is. "+" is left alone.
std::string percentDecode(std::string_view text);

}  // namespace wirehaul
