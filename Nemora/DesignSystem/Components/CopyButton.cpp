/*
 * A flat button that puts the text given at construction on the clipboard; clicks go through
 * copyToClipboard(), which can also be called directly.
 */
#include "DesignSystem/Components/CopyButton.h"

#include "DesignSystem/HoverCursor.h"

#include <QClipboard>
#include <QGuiApplication>

namespace nemora {

CopyButton::CopyButton(const QString& title, const QString& copy, QWidget* parent)
    : QPushButton(title, parent), copy_(copy) {
    setFlat(true);
    HoverCursor::pointingHand(this);
    connect(this, &QPushButton::clicked, this, &CopyButton::copyToClipboard);
}

void CopyButton::copyToClipboard() const {
    QGuiApplication::clipboard()->setText(copy_);
}

}  // namespace nemora
