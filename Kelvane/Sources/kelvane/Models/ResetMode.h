#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelvane {

enum class ResetMode { soft, mixed, hard };

// The git option a mode stands for: "--soft", "--mixed" or "--hard".
std::string rawValue(ResetMode mode);

// The mode for exactly one of the three raw values, else none.
std::optional<ResetMode> resetModeFromRawValue(std::string_view raw);

}  // namespace kelvane
