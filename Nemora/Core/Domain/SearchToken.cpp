/*
 * Derives a search token's identifier, label and icon name from its kind and optional value.
 * Identifiers are built from fixed words, while a label without a value is looked up by key
 * through Localized; the icon ignores the value.
 */
#include "Core/Domain/SearchToken.h"

#include "Core/Utilities/Localized.h"

namespace nemora {

namespace {

QString kindName(SearchToken::Kind kind) {
    switch (kind) {
    case SearchToken::Kind::author: return QStringLiteral("author");
    case SearchToken::Kind::branch: return QStringLiteral("branch");
    case SearchToken::Kind::commit: return QStringLiteral("commit");
    case SearchToken::Kind::stash: return QStringLiteral("stash");
    }
    // Reached only if the kind holds a number outside the enumerators.
    return {};
}

}  // namespace

const QList<SearchToken::Kind>& SearchToken::allKinds() {
    // Built on the first call and kept, so the returned reference stays valid for callers.
    static const QList<Kind> kinds{Kind::author, Kind::branch, Kind::commit, Kind::stash};
    return kinds;
}

QString SearchToken::id() const {
    // A value that is present but empty still adds the colon, so "author:" stays distinct from
    // "author".
    return value ? kindName(kind) + QLatin1Char(':') + *value : kindName(kind);
}

QString SearchToken::displayName() const {
    if (value) return *value;
    switch (kind) {
    case Kind::author: return Localized("commitList.searchToken.author");
    case Kind::branch: return Localized("commitList.searchToken.branch");
    case Kind::commit: return Localized("commitList.searchToken.commit");
    case Kind::stash: return Localized("commitList.searchToken.stash");
    }
    return {};
}

QString SearchToken::systemImage() const {
    switch (kind) {
    case Kind::author: return QStringLiteral("book");
    case Kind::branch: return QStringLiteral("point.topleft.down.to.point.bottomright.filled.curvepath");
    case Kind::commit: return QStringLiteral("number");
    case Kind::stash: return QStringLiteral("tray.full");
    }
    return {};
}

}  // namespace nemora
