/*
 * Converts the kind to the strings "branch" and "tag" and back; matching is exact, so "Tag" gives
 * nullopt.
 */
#include "Features/Refs/CreateRefKind.h"

namespace nemora {

QString rawValue(CreateRefKind kind) {
    return kind == CreateRefKind::branch ? QStringLiteral("branch") : QStringLiteral("tag");
}

std::optional<CreateRefKind> createRefKindFromRawValue(const QString& raw) {
    if (raw == QLatin1String("branch")) return CreateRefKind::branch;
    if (raw == QLatin1String("tag")) return CreateRefKind::tag;
    return std::nullopt;
}

}  // namespace nemora
