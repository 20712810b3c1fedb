/*
 * Shows an icon that cross-fades with a spinner child. setLoading() flips isLoading_ and runs the
 * transition, whose callback refreshes the spinner and repaints the button. iconOpacity() feeds
 * both sides, so the icon's and the spinner's opacities add up to 1. Title, help and shortcut meet
 * in the tooltip.
 */
#include "DesignSystem/Components/ToolbarButton.h"

#include "Core/Utilities/VisibleText.h"
#include "DesignSystem/AccentSpinner.h"
#include "DesignSystem/Components/SystemSymbol.h"
#include "DesignSystem/DesignKit.h"
#include "DesignSystem/HoverCursor.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>

namespace nemora {

ToolbarButton::ToolbarButton(const QString& title, const QString& systemImage, QWidget* parent, Clock& clock)
    : QAbstractButton(parent),
      systemImage_(systemImage),
      spinner_(new AccentSpinner(iconSide, std::nullopt, this)),
      spinnerOpacity_(new QGraphicsOpacityEffect(spinner_)),
      transition_(*this, clock, DesignKit::Animation::bouncy200(), [this] {
          refreshSpinner();
          update();
      }) {
    // paintEvent() does not draw the title; refreshToolTip() below reads it back through text(),
    // so it has to be set first.
    setText(title);
    setIcon(SystemSymbol::icon(systemImage));
    spinner_->setGraphicsEffect(spinnerOpacity_);
    spinner_->hide();
    HoverCursor::pointingHand(this);
    refreshToolTip();
}

void ToolbarButton::setLoading(bool loading) {
    if (isLoading_ == loading) return;
    isLoading_ = loading;
    setEnabled(!loading);
    // Nobody would see a cross-fade on a hidden button, so the transition is ended instead of
    // started.
    if (isVisible()) {
        transition_.start();
    } else {
        transition_.finish();
    }
    refreshSpinner();
    update();
}

double ToolbarButton::iconOpacity() const {
    if (!transition_.isRunning()) return isLoading_ ? 0.0 : 1.0;
    // The bouncy curve runs past 1, which is no valid opacity, hence the clamped value. At
    // progress 0.25 of starting to load, the icon shows at 0.75 and the spinner at 0.25.
    const double progress = transition_.clampedProgress();
    return isLoading_ ? 1 - progress : progress;
}

void ToolbarButton::refreshSpinner() {
    const double opacity = 1 - iconOpacity();
    spinnerOpacity_->setOpacity(opacity);
    // At opacity 0 the spinner is hidden altogether, not merely transparent.
    spinner_->setVisible(opacity > 0);
}

void ToolbarButton::setKeyboardShortcut(const std::optional<KeyboardShortcut>& shortcut) {
    shortcut_ = shortcut;
    setShortcut(shortcut ? shortcut->sequence() : QKeySequence());
    refreshToolTip();
}

void ToolbarButton::setHelp(const std::optional<QString>& help) {
    help_ = help;
    refreshToolTip();
}

QString ToolbarButton::resolvedHelpText(const QString& title, const std::optional<QString>& help,
                                        const std::optional<KeyboardShortcut>& shortcut) {
    // Only an absent help text falls back to the title; an empty one is kept. Title "Fetch"
    // without help and with Ctrl+Shift+P gives "Fetch Ctrl+Shift+P".
    const QString text = help.value_or(title);
    // Keys named as the desktop names them ("Ctrl+Shift+P"), as the shortcut reference does.
    return shortcut ? text + QChar(' ') + shortcut->nativeText() : text;
}

void ToolbarButton::refreshToolTip() {
    setToolTip(plainToolTip(resolvedHelpText(text(), help_, shortcut_)));
}

QSize ToolbarButton::sizeHint() const {
    return {iconSide + 12, iconSide + 12};
}

QRect ToolbarButton::iconRect() const {
    // Centres the icon: at the hinted size of 28 by 28 it starts at (6, 6).
    return {(width() - iconSide) / 2, (height() - iconSide) / 2, iconSide, iconSide};
}

void ToolbarButton::paintEvent(QPaintEvent*) {
    const double opacity = iconOpacity();
    if (opacity <= 0) return;
    QPainter painter(this);
    painter.setOpacity(opacity);
    SystemSymbol::paint(painter, iconRect(), systemImage_,
                        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
}

void ToolbarButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    spinner_->setGeometry(iconRect());
}

}  // namespace nemora
