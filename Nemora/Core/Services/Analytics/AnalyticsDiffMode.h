#pragma once

#include "Core/Services/Analytics/RawValueEnum.h"

namespace nemora {

// How a diff is laid out.
enum class AnalyticsDiffMode {
    unified,
    split,
};

template <>
struct RawValues<AnalyticsDiffMode> {
    static constexpr const char* values[] = {
        "unified",
        "split",
    };
};

}  // namespace nemora
