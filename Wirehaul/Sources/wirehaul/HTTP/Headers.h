#pragma once

#include <algorithm>
#include <cctype>
#include <map>
#include <string>

namespace wirehaul::HTTP {

// Header names compare without regard to case, as on the wire.
struct CaseInsensitiveLess {
    bool operator()(const std::string& a, const std::string& b) const {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
            return std::tolower(x) < std::tolower(y);
        });
    }
};

using Headers = std::map<std::string, std::string, CaseInsensitiveLess>;

}  // namespace wirehaul::HTTP
