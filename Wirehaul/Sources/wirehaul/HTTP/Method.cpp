/*
 * Maps methods to and from lower-case names through one table, from which the upper-case wire
 * token is also derived.
 */
#include <wirehaul/HTTP/Method.h>

#include <array>
#include <utility>

namespace wirehaul::HTTP {

namespace {
constexpr std::array<std::pair<Method, std::string_view>, 6> kNames{{
    {Method::get, "get"},
    {Method::post, "post"},
    {Method::delete_, "delete"},
    {Method::put, "put"},
    {Method::patch, "patch"},
    {Method::head, "head"},
}};
}  // namespace

std::string rawValue(Method method) {
    for (const auto& [value, name] : kNames)
        if (value == method) return std::string(name);
    // Reached only by a value with no row in kNames.
    return "get";
}

std::optional<Method> methodFromRawValue(std::string_view text) {
    for (const auto& [value, name] : kNames)
        if (name == text) return value;
    return std::nullopt;
}

std::string wireToken(Method method) {
    std::string token = rawValue(method);
    // Works only for the letters a to z, which is all kNames holds: 'g' (103) becomes 71, 'G'.
    for (char& c : token) c = static_cast<char>(c - 'a' + 'A');
    return token;
}

}  // namespace wirehaul::HTTP
