/*
 * Draws a clickable strip: the caller's background over the whole widget, then icon, label and
 * chevron placed from the right edge leftwards. The constructor hands the label to the base class,
 * so text() serves both measuring and drawing. sizeHint() and paintEvent() rely on the same font
 * and constants and must change together.
 */
#include "DesignSystem/Components/BannerButton.h"

#include "DesignSystem/Components/SystemSymbol.h"
#include "DesignSystem/HoverCursor.h"

#include <QPainter>

namespace nemora {

BannerButton::BannerButton(const QString& label, const QString& systemImage, const QColor& foreground,
                           BackgroundPainter background, QWidget* parent)
    : QAbstractButton(parent), systemImage_(systemImage), foreground_(foreground), background_(std::move(background)) {
    setText(label);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    HoverCursor::pointingHand(this);
}

QSize BannerButton::sizeHint() const {
    const QFontMetrics metrics(font());
    // A label 100 wide asks for 100 + 32 + 32 = 164 by 32; paintEvent() uses 160 of that width.
    return {metrics.horizontalAdvance(text()) + 2 * contentHeight + 4 * padding, contentHeight + 2 * padding};
}

void BannerButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Calling an empty std::function throws, so a button without a background skips it.
    if (background_) background_(painter, rect());
    const QRect content = rect().adjusted(padding, padding, -padding, -padding);
    const QFontMetrics metrics(font());
    const int centreY = content.center().y();
    // The content sits at the trailing edge: icon, label, chevron.
    const QRect chevron(content.right() - contentHeight + 1, centreY - contentHeight / 2, contentHeight, contentHeight);
    const int labelWidth = metrics.horizontalAdvance(text());
    const QRect label(chevron.left() - padding - labelWidth, content.top(), labelWidth, content.height());
    const QRect icon(label.left() - padding / 2 - contentHeight, centreY - contentHeight / 2, contentHeight,
                     contentHeight);
    SystemSymbol::paint(painter, icon, systemImage_, foreground_);
    painter.setPen(foreground_);
    painter.drawText(label, Qt::AlignVCenter | Qt::AlignLeft, text());
    SystemSymbol::paint(painter, chevron, QStringLiteral("chevron.right"), foreground_);
}

}  // namespace nemora
