#pragma once

// The words a conflict side's bar shows for where the side comes from, in
// the order they stand (an elided name whole, as its tooltip gives it).

#include "DesignSystem/Components/ElidedLabel.h"
#include "Features/Conflict/View/ConflictSideToggleBar.h"

#include <QLabel>
#include <QStringList>

namespace nemora::testing {

inline QStringList originTexts(const ConflictSideToggleBar& bar) {
    QStringList texts;
    for (const QLabel* label : bar.findChildren<QLabel*>()) {
        const auto* elided = qobject_cast<const ElidedLabel*>(label);
        texts << (elided ? elided->fullText() : label->text());
    }
    return texts;
}

}  // namespace nemora::testing
