/*
 * Paints a theme choice by hand: a clipped miniature window, a border round it and a centred title
 * with an optional check mark. Everything is worked out afresh in paintEvent() from the option,
 * the selected flag and the current accent, palette and font, so a new selection needs just a
 * repaint. The measures in sizeHint() and paintEvent() belong together and must change together.
 */
#include "Features/Settings/AppearanceCard.h"

#include "Core/Utilities/Localized.h"
#include "DesignSystem/ColorResource.h"
#include "DesignSystem/ViewEnvironment.h"

#include <QPainter>
#include <QPainterPath>

namespace nemora {

namespace {

constexpr int spacing = 8;
constexpr qreal radius = 8;

}  // namespace

AppearanceCard::AppearanceCard(AppearanceSetting option, QWidget* parent) : QAbstractButton(parent), option_(option) {
    setObjectName(QStringLiteral("appearanceCard-") + rawValue(option));
    setCursor(Qt::PointingHandCursor);
    setText(Localized(title(option)));
    // The card paints its title itself, so assistive tools are given the same text by name.
    setAccessibleName(text());
}

void AppearanceCard::setSelected(bool selected) {
    // Owners may set the same state on every refresh; an unchanged one costs no repaint.
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

QSize AppearanceCard::sizeHint() const {
    // With a font 16 high this gives 100 by 94. Painting uses 1 above the preview, 64 for it, 8 of
    // gap and a label of 20, which ends at 93 and so fits.
    return {previewWidth + 4, previewHeight + spacing + fontMetrics().height() + 6};
}

void AppearanceCard::paintMockup(QPainter& painter, const QRectF& rect, bool dark) const {
    // Drawn in its own theme whatever the application's is.
    painter.fillRect(rect, ColorResource::named(QStringLiteral("AppearancePreview"), dark));
    const QColor text = dark ? QColor(Qt::white) : QColor(Qt::black);
    QColor secondary = text;
    secondary.setAlphaF(0.5);
    QColor tertiary = text;
    tertiary.setAlphaF(0.25);
    const std::array<std::pair<qreal, QColor>, 3> bars{
        {{48, ViewEnvironment::appAccentColor(this)}, {32, secondary}, {24, tertiary}}};
    qreal y = rect.top() + 8;
    painter.setPen(Qt::NoPen);
    for (const auto& [width, color] : bars) {
        painter.setBrush(color);
        // A bar is cut where it would pass the right edge. In a full preview, 96 wide, the first
        // bar keeps its 48; in a half, 48 wide, it shrinks to 40. The bars start 8, 16 and 24
        // below the top.
        painter.drawRoundedRect(QRectF(rect.left() + 8, y, std::min(width, rect.width() - 8), 4), 2, 2);
        y += 8;
    }
}

void AppearanceCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = ViewEnvironment::appAccentColor(this);
    // Centred, so a layout may make the card wider than its hint.
    const QRectF preview((width() - previewWidth) / 2.0, 1, previewWidth, previewHeight);
    QPainterPath clip;
    clip.addRoundedRect(preview, radius, radius);
    // The clip rounds the mockup's corners and has to be undone before the title, which lies below
    // the preview and would otherwise be cut away.
    painter.save();
    painter.setClipPath(clip);
    if (option_ == AppearanceSetting::system) {
        // Two mockups, each 48 wide, stand side by side: light on the left, dark on the right.
        QRectF left = preview;
        left.setWidth(preview.width() / 2);
        paintMockup(painter, left, false);
        paintMockup(painter, left.translated(left.width(), 0), true);
    } else {
        paintMockup(painter, preview, option_ == AppearanceSetting::dark);
    }
    painter.restore();
    QColor border = palette().color(QPalette::WindowText);
    border.setAlphaF(0.25);
    const qreal lineWidth = selected_ ? 2 : 1;
    painter.setPen(QPen(selected_ ? accent : border, lineWidth));
    painter.setBrush(Qt::NoBrush);
    // A stroke lies half on each side of its path. Drawing in by half its width, 1 when selected
    // and 0.5 when not, keeps it inside the preview.
    painter.drawRoundedRect(preview.adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2), radius,
                            radius);

    const QRect label(0, int(preview.bottom()) + spacing, width(), fontMetrics().height() + 4);
    QColor textColor = palette().color(QPalette::WindowText);
    if (!selected_) textColor.setAlphaF(0.6);
    painter.setPen(selected_ ? accent : textColor);
    const int textWidth = fontMetrics().horizontalAdvance(text());
    const int markSize = selected_ ? 12 : 0;
    // Mark, gap and title are centred as one block. For a card 100 wide and a title of 50, the
    // title starts at 25 when not selected; when selected the mark starts at 17 and the title at
    // 33.
    const int start = (width() - textWidth - (markSize ? markSize + 4 : 0)) / 2;
    if (selected_) {
        const QRectF mark(start, label.center().y() - markSize / 2.0, markSize, markSize);
        painter.setBrush(accent);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(mark);
        painter.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF a(mark.left() + 3, mark.center().y());
        const QPointF b(mark.left() + 5.2, mark.bottom() - 3.2);
        const QPointF c(mark.right() - 2.8, mark.top() + 3.4);
        painter.drawPolyline(std::array<QPointF, 3>{a, b, c}.data(), 3);
        // The tick left a white pen behind, and the title is drawn with the current one.
        painter.setPen(accent);
    }
    painter.drawText(QRect(start + (markSize ? markSize + 4 : 0), label.top(), textWidth + 2, label.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}

}  // namespace nemora
