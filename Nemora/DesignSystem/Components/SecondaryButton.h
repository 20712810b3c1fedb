#pragma once

#include "DesignSystem/Components/ActionButton.h"

namespace nemora {

// The secondary face of ActionButton.
class SecondaryButton : public ActionButton {
    Q_OBJECT

public:
    explicit SecondaryButton(QWidget* parent = nullptr) : ActionButton(Style::secondary, parent) {}
};

}  // namespace nemora
