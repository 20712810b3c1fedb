#pragma once

#include "DesignSystem/Components/ActionButton.h"

namespace nemora {

// The primary face of ActionButton.
class PrimaryButton : public ActionButton {
    Q_OBJECT

public:
    explicit PrimaryButton(QWidget* parent = nullptr, Clock& clock = Clock::steady())
        : ActionButton(Style::primary, parent, clock) {}
};

}  // namespace nemora
