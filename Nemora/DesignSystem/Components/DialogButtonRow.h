#pragma once

#include "Core/Utilities/Clock.h"

#include <QWidget>

namespace nemora {

class PrimaryButton;
class SecondaryButton;

// The foot of a form: Cancel (Escape) and the confirming button (Return,
// blue), right-aligned. The form titles the confirming button and listens to
// both buttons' clicked().
class DialogButtonRow : public QWidget {
    Q_OBJECT

public:
    explicit DialogButtonRow(QWidget* parent, Clock& clock = Clock::steady());

    SecondaryButton* cancelButton() const { return cancel_; }
    PrimaryButton* confirmButton() const { return confirm_; }

private:
    SecondaryButton* cancel_;
    PrimaryButton* confirm_;
};

}  // namespace nemora
