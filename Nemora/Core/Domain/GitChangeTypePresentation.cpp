/*
 * Maps a git change to an icon name and a colour through two separate switches over its kind, so a
 * new kind needs a case in both.
 */
#include "Core/Domain/GitChangeTypePresentation.h"

namespace nemora {

using Kind = kelvane::GitChangeType::Case;

QString changeTypeIconName(const kelvane::GitChangeType& change) {
    switch (change.kind()) {
    case Kind::added:
    case Kind::untracked: return QStringLiteral("document-new");
    case Kind::modified:
    // Renames share this icon with edits; only the colour tells them apart.
    case Kind::renamed: return QStringLiteral("document-edit");
    case Kind::deleted: return QStringLiteral("edit-delete");
    case Kind::conflicted: return QStringLiteral("dialog-warning");
    }
    return QStringLiteral("document-edit");
}

QColor changeTypeIconColor(const kelvane::GitChangeType& change) {
    switch (change.kind()) {
    case Kind::added:
    case Kind::untracked: return QColor(0x34, 0xC7, 0x59);
    case Kind::modified: return QColor(0xFF, 0x95, 0x00);
    case Kind::renamed: return QColor(0x00, 0x7A, 0xFF);
    case Kind::deleted:
    case Kind::conflicted: return QColor(0xFF, 0x3B, 0x30);
    }
    // A kind that matches no case gets the colour of an edit, as its icon does above.
    return QColor(0xFF, 0x95, 0x00);
}

}  // namespace nemora
