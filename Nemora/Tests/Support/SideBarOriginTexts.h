#pragma once

// The words a conflict side's bar shows for where the side comes from, in
// the order they stand (a name shortened to its room whole, as its tooltip
// gives it).

#include "DesignSystem/Components/ElidedLabel.h"
#include "Features/Conflict/View/ConflictSideToggleBar.h"
#include "Support/ShownToolTip.h"

#include <QLabel>
#include <QStringList>

namespace nemora::testing {

inline QStringList originTexts(const ConflictSideToggleBar& bar) {
    QStringList texts;
    for (const QLabel* label : bar.findChildren<QLabel*>()) {
        const bool shortened = qobject_cast<const ElidedLabel*>(label) && !label->toolTip().isEmpty();
        texts << (shortened ? shownToolTip(label->toolTip()) : label->text());
    }
    return texts;
}

}  // namespace nemora::testing
