#pragma once

#include <kelvane/Models/GitChangeType.h>

#include <QColor>
#include <QString>

namespace nemora {

// The icon-theme name of a file row's change icon.
QString changeTypeIconName(const kelvane::GitChangeType& change);

// The colour of that icon: green for new files, orange for edits, blue for
// renames, red for deletions and conflicts.
QColor changeTypeIconColor(const kelvane::GitChangeType& change);

}  // namespace nemora
