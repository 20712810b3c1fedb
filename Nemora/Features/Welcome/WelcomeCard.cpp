/*
 * Paints a fixed-size clickable card by hand: paintEvent fills the rounded shape, then stacks
 * symbol, title and caption as one centred column. The enter and leave handlers only flip hovered_
 * and ask for a repaint, which picks the stronger fill. Clicks need no code here, since
 * QAbstractButton emits clicked itself.
 */
#include "Features/Welcome/WelcomeCard.h"

#include "Core/Utilities/Localized.h"
#include "DesignSystem/Components/SystemSymbol.h"
#include "DesignSystem/ViewEnvironment.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>

namespace nemora {

namespace {

constexpr qreal radius = 12;
constexpr int cardSymbolSide = 28;

}  // namespace

WelcomeCard::WelcomeCard(const QString& symbol, const QString& titleKey, const QString& subtitleKey, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), subtitle_(Localized(subtitleKey)) {
    setText(Localized(titleKey));
    setAccessibleName(text());
    setAccessibleDescription(subtitle_);
    setFixedSize(cardWidth, cardHeight);
    setCursor(Qt::PointingHandCursor);
    // Keeps the card out of the Tab order and leaves the focus where it was on a click.
    setFocusPolicy(Qt::NoFocus);
}

void WelcomeCard::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    hovered_ = true;
    update();
}

void WelcomeCard::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    hovered_ = false;
    update();
}

void WelcomeCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Starting from the text colour makes the faint fill darken a light theme and lighten a dark
    // one.
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(hovered_ ? 0.10 : 0.05);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(shape, fill);

    const QFontMetrics titleMetrics(font());
    QFont captionFont = font();
    captionFont.setPointSizeF(captionFont.pointSizeF() * 0.85);
    const QFontMetrics captionMetrics(captionFont);
    // The width and flags must match the last drawText, or the caption wraps differently from the
    // height measured here.
    const QRect captionBounds = captionMetrics.boundingRect(QRect(10, 0, width() - 20, height()),
                                                           Qt::AlignHCenter | Qt::TextWordWrap, subtitle_);
    // Two gaps of 10 separate the three rows. With a title 16 high and a caption 28 high the total
    // is 92, so y starts at (120 - 92) / 2 = 14, the title at 52 and the caption at 78.
    const int total = cardSymbolSide + 10 + titleMetrics.height() + 10 + captionBounds.height();
    int y = (height() - total) / 2;
    SystemSymbol::paint(painter, QRect((width() - cardSymbolSide) / 2, y, cardSymbolSide, cardSymbolSide), symbol_,
                        ViewEnvironment::appAccentColor(this));
    y += cardSymbolSide + 10;
    QFont titleFont = font();
    titleFont.setBold(true);
    painter.setFont(titleFont);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(4, y, width() - 8, titleMetrics.height()), Qt::AlignCenter, text());
    y += titleMetrics.height() + 10;
    QColor secondary = palette().color(QPalette::WindowText);
    secondary.setAlphaF(0.6);
    painter.setFont(captionFont);
    painter.setPen(secondary);
    painter.drawText(QRect(10, y, width() - 20, captionBounds.height()), Qt::AlignHCenter | Qt::TextWordWrap,
                     subtitle_);
}

}  // namespace nemora
