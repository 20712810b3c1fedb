#pragma once

namespace wirehaul::Package {

inline constexpr const char* name = "Wirehaul";
inline constexpr const char* version = "0.10.1";
// Sent as the User-Agent.
inline constexpr const char* description = "Wirehaul/0.10.1";

}  // namespace wirehaul::Package
