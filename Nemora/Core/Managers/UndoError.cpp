/*
 * Turns the reasons an undo can refuse to run into text: a localized sentence, used for both
 * what() and the error description, and a fixed word for analytics.
 */
#include "Core/Managers/UndoError.h"

#include "Core/Utilities/Localized.h"

namespace nemora {

namespace {

// The switch has no default, so a compiler can warn about an unhandled enumerator.
QString message(UndoError::Case kind) {
    switch (kind) {
    case UndoError::Case::headMoved: return Localized(QStringLiteral("error.undo.headMoved"));
    case UndoError::Case::localChangesInTheWay: return Localized(QStringLiteral("error.undo.localChangesInTheWay"));
    case UndoError::Case::tagMoved: return Localized(QStringLiteral("error.undo.tagMoved"));
    case UndoError::Case::alreadyPushed: return Localized(QStringLiteral("error.undo.alreadyPushed"));
    }
    return {};
}

}  // namespace

// Uses the parameter, because kind_ is initialized after the base class.
UndoError::UndoError(Case kind) : std::runtime_error(message(kind).toStdString()), kind_(kind) {}

std::optional<QString> UndoError::errorDescription() const {
    return message(kind_);
}

// Not localized, so reports read the same in every language.
QString UndoError::analyticsDescription() const {
    switch (kind_) {
    case Case::headMoved: return QStringLiteral("headMoved");
    case Case::localChangesInTheWay: return QStringLiteral("localChangesInTheWay");
    case Case::tagMoved: return QStringLiteral("tagMoved");
    case Case::alreadyPushed: return QStringLiteral("alreadyPushed");
    }
    return {};
}

}  // namespace nemora
