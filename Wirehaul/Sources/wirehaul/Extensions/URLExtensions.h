#pragma once

#include <wirehaul/HTTP/URL.h>

#include <map>
#include <string>

namespace wirehaul {

// The URL's query items, decoded: a later item replaces an earlier one of the
// same name, and an item without "=" removes its name.
std::map<std::string, std::string> queryParameters(const URL& url);

}  // namespace wirehaul
