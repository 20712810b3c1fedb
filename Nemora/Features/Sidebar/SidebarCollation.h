#pragma once

#include <QString>

#include <vector>

namespace nemora {

// Case-insensitive order of texts under the current locale, computed once
// for a whole list so that later sorts compare integers, not texts.
struct SidebarCollation {
    // The rank of each text: equal ranks for texts that compare equal, a
    // lower rank for a text that sorts before another.
    static std::vector<int> ranks(const std::vector<QString>& texts);
};

}  // namespace nemora
