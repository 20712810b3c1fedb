#pragma once

#include "DesignSystem/PlainLabel.h"

namespace nemora {

// A form's error line: small, wrapped plain text in the signal red of the
// current appearance, following a change of appearance while it shows.
class ErrorLabel : public PlainLabel {
    Q_OBJECT

public:
    explicit ErrorLabel(QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyTint();
};

}  // namespace nemora
