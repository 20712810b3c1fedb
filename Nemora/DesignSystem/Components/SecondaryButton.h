#pragma once

#include "DesignSystem/Components/ActionButton.h"

namespace nemora {

// The secondary face of ActionButton.
class SecondaryButton : public ActionButton {
    Q_OBJECT

public:
    explicit SecondaryButton(QWidget* parent = nullptr, Clock& clock = Clock::steady())
        : ActionButton(Style::secondary, parent, clock) {}
};

}  // namespace nemora
