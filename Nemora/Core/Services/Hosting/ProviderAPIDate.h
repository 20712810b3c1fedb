#pragma once

#include <QDateTime>

#include <optional>
#include <string_view>

namespace nemora {

// The dates of the hosting providers' answers: internet date-time with a zone,
// with or without fractional seconds. Anything else gives nothing.
namespace ProviderAPIDate {

std::optional<QDateTime> parse(std::string_view text);

}  // namespace ProviderAPIDate

}  // namespace nemora
