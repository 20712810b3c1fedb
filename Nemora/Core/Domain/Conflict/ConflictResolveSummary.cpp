/*
 * Fills a localized template with the applied, total and still open counts, in that order.
 */
#include "Core/Domain/Conflict/ConflictResolveSummary.h"

#include "Core/Utilities/Localized.h"

namespace nemora {

QString ConflictResolveSummary::message() const {
    return Localized(QStringLiteral("conflict.autoResolve.summary.partial"), appliedCount, hunkCount, manualCount);
}

}  // namespace nemora
