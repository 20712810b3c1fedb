/*
 * Lays out a cancel and a confirm button, both built on the same clock and owned by the row as its
 * children. The cancel button is titled here, while the confirm button gets only its colour and
 * shortcut.
 */
#include "DesignSystem/Components/DialogButtonRow.h"

#include "Core/Utilities/Localized.h"
#include "DesignSystem/Components/PrimaryButton.h"
#include "DesignSystem/Components/SecondaryButton.h"
#include "DesignSystem/DesignKit.h"

#include <QHBoxLayout>

namespace nemora {

DialogButtonRow::DialogButtonRow(QWidget* parent, Clock& clock)
    : QWidget(parent), cancel_(new SecondaryButton(this, clock)), confirm_(new PrimaryButton(this, clock)) {
    cancel_->setTitle(Localized(QStringLiteral("global.cancel")));
    cancel_->setColor(Qt::transparent);
    cancel_->setKeyboardShortcut(KeyboardShortcut{Qt::Key_Escape, Qt::NoModifier});
    confirm_->setColor(DesignKit::Color::blue());
    confirm_->setKeyboardShortcut(KeyboardShortcut{Qt::Key_Return, Qt::NoModifier});
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The stretch takes the spare width, which keeps both buttons at the right edge.
    layout->addStretch(1);
    layout->addWidget(cancel_);
    layout->addWidget(confirm_);
}

}  // namespace nemora
