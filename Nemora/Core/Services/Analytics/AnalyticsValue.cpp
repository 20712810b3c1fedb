/*
 * Unwraps whichever payload the variant holds into a QVariant of that same type, which lets
 * readers tell an integer from a real or a Boolean.
 */
#include "Core/Services/Analytics/AnalyticsValue.h"

namespace nemora {

QVariant AnalyticsValue::primitiveValue() const {
    return std::visit([](const auto& payload) { return QVariant::fromValue(payload); }, value_);
}

}  // namespace nemora
