/*
 * Turns a Chip into a capsule with a leading mark, the ref's short name and the icons that follow
 * it. The small functions each decide one aspect, such as tint, padding, symbol or font, and
 * sizeHint() and paint() both build on them, so a change to one reaches measuring and drawing
 * together. paint() first draws the background through a strip cache that calls paintBackground()
 * for its pixels, then draws the content directly on top.
 */
#include "DesignSystem/Components/RefChipPainter.h"

#include "Core/Utilities/GitRefExtensions.h"
#include "Core/Utilities/VisibleText.h"
#include "DesignSystem/AccentSpinner.h"
#include "DesignSystem/ColorResource.h"
#include "DesignSystem/Components/CapsuleStripCache.h"
#include "DesignSystem/Components/SystemSymbol.h"
#include "DesignSystem/DesignKit.h"

#include <QFontDatabase>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace nemora {

// Local and remote branches differ only while unsynced: once synced, both give the same pair,
// local first. A synced tag swaps its outline symbol for the filled one and adds the remote icon.
// A stash has no icons.
QStringList RefChipPainter::presenceIcons(kelvane::RefType type, bool isSynced) {
    const QString local = QStringLiteral("display");
    const QString remote = QStringLiteral("antenna.radiowaves.left.and.right");
    switch (type) {
    case kelvane::RefType::localBranch: return isSynced ? QStringList{local, remote} : QStringList{local};
    case kelvane::RefType::remoteBranch: return isSynced ? QStringList{local, remote} : QStringList{remote};
    case kelvane::RefType::tag:
        return isSynced ? QStringList{QStringLiteral("tag.fill"), remote} : QStringList{QStringLiteral("tag")};
    case kelvane::RefType::stash: return {};
    }
    return {};
}

QMargins RefChipPainter::padding(Style style) {
    // In the order left, top, right, bottom: a checked-out chip sits its mark 2 px nearer the left
    // edge.
    return {style == Style::checkedOut ? 6 : 8, 4, 8, 4};
}

namespace {

QColor whiteAt(int alpha) {
    QColor white(Qt::white);
    white.setAlpha(alpha);
    return white;
}

}  // namespace

QColor RefChipPainter::foreground(Style style) {
    // The platform's pink.
    return style == Style::deleted ? DesignKit::Color::pink() : QColor(Qt::white);
}

QColor RefChipPainter::tint(Style style, const QColor& accentColor, bool isDark) {
    QColor color;
    switch (style) {
    case Style::regular: color = ColorResource::named(QStringLiteral("ChipRegular"), isDark); break;
    case Style::checkedOut: color = accentColor; break;
    case Style::deleted: color = DesignKit::Color::red(); break;
    }
    // Replaces the alpha the colour came with, so an accent colour that is itself translucent also
    // ends at 0.9.
    color.setAlphaF(0.9f);
    return color;
}

// Loading wins over the checked-out style, so a checked-out chip swaps its checkmark for the
// spinner. The spinner's name is only a marker here: paint() tests isLoading first and draws an
// arc instead of looking the symbol up.
QString RefChipPainter::leadingSymbol(const Chip& chip) {
    if (chip.isLoading) return QStringLiteral("spinner");
    if (chip.style == Style::checkedOut) return QStringLiteral("checkmark.circle.fill");
    return {};
}

QString RefChipPainter::text(const Chip& chip) {
    return visibleText(QString::fromStdString(shortName(chip.ref)));
}

QFont RefChipPainter::font(const QFont& base) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // A base font sized in pixels has no point size and counts as 10, which gives 9.
    const qreal size = base.pointSizeF() > 0 ? base.pointSizeF() : 10;
    font.setPointSizeF(std::max(size - 1, 8.0));
    return font;
}

// Room for the leading mark is counted even when there is none, so the name does not shift when
// loading starts. A regular chip with a 50 px name and two icons is 12 + 8 + 50 + 2 * 18 = 106
// wide, plus 16 of padding: 122. The 6 px counted with each icon is the gap before it.
QSize RefChipPainter::sizeHint(const Chip& chip, const QFont& base) {
    const QFontMetrics metrics(font(base));
    const int icons = static_cast<int>(presenceIcons(chip.ref.type, chip.isSynced).size());
    int width = markWidth + markSpacing + metrics.horizontalAdvance(text(chip));
    if (icons > 0) width += icons * (iconSide + iconSpacing);
    const QMargins margins = padding(chip.style);
    const int height = std::max(metrics.height(), iconSide);
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void RefChipPainter::paintBackground(QPainter& painter, const QRect& rect, const Chip& chip, const QPalette&,
                                     bool reduceGlass) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor chipTint = tint(chip.style, chip.accentColor, chip.isDark);
    QPainterPath capsule;
    // Half a pixel in on each side keeps the smoothed edge inside the rectangle: 100 by 24 becomes
    // 99 by 23, with a corner radius of 11.5.
    const QRectF area = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    capsule.addRoundedRect(area, area.height() / 2, area.height() / 2);
    if (chip.backgroundStyle == BackgroundStyle::solid) {
        painter.setPen(Qt::NoPen);
        QColor shadow(Qt::black);
        shadow.setAlphaF(0.15f);
        // Painted before the body, which then covers all but the lower edge. It reaches below
        // `rect`, which is why paint() asks the cache for an overhang.
        painter.fillPath(capsule.translated(0, shadowOffset), shadow);
        painter.fillPath(capsule, chipTint);
    } else {
        // The name on the chip is white: a panel's faint glass tint would
        // leave it unreadable over a light window, so the tint stays dense
        // and the glass shows in the rim.
        painter.fillPath(capsule, chipTint);
        if (!reduceGlass) {
            QLinearGradient rim(area.topLeft(), area.bottomLeft());
            rim.setColorAt(0, whiteAt(chip.isDark ? 70 : 150));
            rim.setColorAt(1, whiteAt(chip.isDark ? 15 : 40));
            // The 2 px pen is centred on the outline; clipping cuts off its outer half and leaves
            // a 1 px rim inside the capsule.
            painter.setClipPath(capsule);
            painter.setPen(QPen(QBrush(rim), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(capsule);
        }
    }
    painter.restore();
}

void RefChipPainter::paint(QPainter& painter, const QRect& rect, const Chip& chip, const QPalette& palette,
                           bool reduceGlass) {
    const bool solid = chip.backgroundStyle == BackgroundStyle::solid;
    // The key has to name whatever changes the capsule's look. An input added to paintBackground()
    // must be added here too, or chips that differ in it would share one key. Solid chips ignore
    // reduceGlass, so they have a single letter for both settings.
    const QString look = QStringLiteral("chip|%1|%2|%3|%4")
                             .arg(solid ? 's' : reduceGlass ? 'r' : 'g')
                             .arg(tint(chip.style, chip.accentColor, chip.isDark).rgba(), 0, 16)
                             .arg(palette.color(QPalette::Active, QPalette::Window).rgba(), 0, 16)
                             .arg(chip.isDark ? 'd' : 'l');
    const QMargins overhang(0, 0, 0, solid ? shadowOffset : 0);
    const auto direct = [&](QPainter& target, const QRect& area) {
        paintBackground(target, area, chip, palette, reduceGlass);
    };
    CapsuleStripCache::draw(painter, rect, look, overhang, direct);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QMargins margins = padding(chip.style);
    const QRect content = rect.marginsRemoved(margins);
    const QColor fore = foreground(chip.style);
    const int centreY = content.center().y();
    const QRect mark(content.left(), centreY - markWidth / 2, markWidth, markWidth);
    const QString leading = leadingSymbol(chip);
    // Nothing is drawn, but the mark keeps its place and the name starts at the same x.
    if (!chip.paintsLeadingMark) {
    } else if (chip.isLoading) {
        const qreal line = AccentSpinner::lineWidth(markWidth);
        // Pulled in by half the pen so that the stroke stays within the mark.
        const QRectF ring = QRectF(mark).adjusted(line / 2, line / 2, -line / 2, -line / 2);
        painter.setPen(QPen(Qt::white, line, Qt::SolidLine, Qt::RoundCap));
        // QPainter counts in sixteenths of a degree, anticlockwise from three o'clock. Rotation 0
        // gives 1440, twelve o'clock, and rotation 90 gives 0; subtracting the rotation makes the
        // spinner turn clockwise, and the negative span draws the arc the same way.
        const int start = static_cast<int>((90 - chip.spinnerRotation) * 16);
        painter.drawArc(ring, start, static_cast<int>(-360 * 16 * AccentSpinner::arcFraction));
    } else if (!leading.isEmpty()) {
        SystemSymbol::paint(painter, mark, leading, fore);
    }

    const QFont chipFont = font(painter.font());
    painter.setFont(chipFont);
    painter.setPen(fore);
    const QFontMetrics metrics(chipFont);
    const QString name = text(chip);
    // With the content starting at x 108 the mark's right() is 119, so the name starts at 128. The
    // name is not shortened in a rectangle narrower than sizeHint(); it and the icons then run on
    // to the right.
    int x = mark.right() + 1 + markSpacing;
    const int advance = metrics.horizontalAdvance(name);
    painter.drawText(QRect(x, content.top(), advance, content.height()), Qt::AlignVCenter | Qt::AlignLeft, name);
    x += advance + iconSpacing;
    for (const QString& symbol : presenceIcons(chip.ref.type, chip.isSynced)) {
        SystemSymbol::paint(painter, QRect(x, centreY - iconSide / 2, iconSide, iconSide), symbol, fore);
        x += iconSide + iconSpacing;
    }
    painter.restore();
}

}  // namespace nemora
