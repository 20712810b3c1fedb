/*
 * Turns a stopped branch switch into an exception with a message for the user. The factories fix
 * the case and hand over the request, and the private constructor composes the localized text for
 * `what()`. `errorDescription` composes it again from the stored fields, while
 * `analyticsDescription` gives a fixed, untranslated key.
 */
#include "Core/Managers/CarryError.h"

#include "Core/Utilities/Localized.h"

#include <utility>

namespace nemora {

namespace {

QString carryMessage(CarryError::Case kind, const CarryRequest& request, const QString& reason) {
    const QString target = QString::fromStdString(request.target());
    switch (kind) {
    case CarryError::Case::wouldConflict: return Localized(QStringLiteral("error.carry.wouldConflict"), target);
    case CarryError::Case::keptInStash: return Localized(QStringLiteral("error.carry.keptInStash"), target);
    case CarryError::Case::notSwitched: return Localized(QStringLiteral("error.carry.notSwitched"), target, reason);
    }
    return {};
}

}  // namespace

// The base is initialised before the members, so `carryMessage` reads the request and the reason
// while they are still whole; the moves into the fields come afterwards.
CarryError::CarryError(Case kind, CarryRequest request, QString reason)
    : std::runtime_error(carryMessage(kind, request, reason).toStdString()),
      kind_(kind),
      request_(std::move(request)),
      reason_(std::move(reason)) {}

CarryError CarryError::wouldConflict(CarryRequest request) { return CarryError(Case::wouldConflict, std::move(request)); }

CarryError CarryError::keptInStash(CarryRequest request) { return CarryError(Case::keptInStash, std::move(request)); }

CarryError CarryError::notSwitched(CarryRequest request, QString reason) {
    return CarryError(Case::notSwitched, std::move(request), std::move(reason));
}

std::optional<QString> CarryError::errorDescription() const { return carryMessage(kind_, request_, reason_); }

QString CarryError::analyticsDescription() const {
    switch (kind_) {
    case Case::wouldConflict: return QStringLiteral("carryWouldConflict");
    case Case::keptInStash: return QStringLiteral("carryKeptInStash");
    case Case::notSwitched: return QStringLiteral("carryNotSwitched");
    }
    return {};
}

}  // namespace nemora
