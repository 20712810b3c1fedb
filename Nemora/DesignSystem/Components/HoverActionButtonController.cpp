/*
 * Keeps one button on a viewport, moves it on request and passes its press on as the controller's
 * own signal. The viewport is the button's parent and deletes it; the guarded pointer then turns
 * null, and show() and hide() do nothing.
 */
#include "DesignSystem/Components/HoverActionButtonController.h"

#include "Core/Utilities/VisibleText.h"
#include "DesignSystem/Components/HoverActionButton.h"

#include <QFontDatabase>

namespace nemora {

HoverActionButtonController::HoverActionButtonController(QWidget* viewport)
    : button_(new HoverActionButton(viewport)) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    button_->setFont(font);
    button_->hide();
    // The viewport may outlive the controller; the connection goes with it.
    connect(button_, &HoverActionButton::directlyClicked, this, &HoverActionButtonController::clicked);
}

void HoverActionButtonController::show(const QRect& rect, const QString& label, const QColor& tint,
                                       const QString& tooltip) {
    if (!button_) return;
    // An empty optional differs from every colour, so the first call sets the tint.
    if (lastTint_ != tint) {
        button_->setBackgroundColor(tint);
        lastTint_ = tint;
    }
    if (lastTooltip_ != tooltip) {
        button_->setToolTip(plainToolTip(tooltip));
        // Stores the raw text, the form the next call is compared with.
        lastTooltip_ = tooltip;
    }
    button_->setText(label);
    button_->setGeometry(rect);
    button_->show();
    button_->raise();
}

void HoverActionButtonController::hide() {
    if (button_) button_->hide();
}

}  // namespace nemora
