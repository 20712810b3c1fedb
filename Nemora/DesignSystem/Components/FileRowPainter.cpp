/*
 * Measures and draws one changed file as an icon, a directory in the placeholder colour and a file
 * name. pathParts() splits the path for both sizeHint() and shownParts(), and paint() draws what
 * shownParts() says fits. sizeHint(), shownParts() and paint() all start from the base font and
 * derive the row font through font(), so handing them an already derived font would shrink it
 * twice.
 */
#include "DesignSystem/Components/FileRowPainter.h"

#include "DesignSystem/ColorResource.h"

#include "Core/Domain/GitChangeTypePresentation.h"
#include "Core/Utilities/VisibleText.h"
#include "DesignSystem/Components/SystemSymbol.h"

#include <QFontDatabase>
#include <QHash>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace nemora {

namespace {

// Row padding around the label, then the path text's own vertical padding.
const QMargins rowPadding{8, 2, 8, 2};
constexpr int textPadding = 4;

QPixmap tintedIcon(const QString& name, const QColor& color, int side, qreal ratio) {
    QPixmap icon = SystemSymbol::pixmap(name, side, color, ratio);
    if (!icon.isNull()) return icon;
    // No icon at all: a dot in the change's colour still tells the kind.
    static QHash<QString, QPixmap> dots;
    // Everything the dot depends on must be in the key, since a stored dot is reused for the life
    // of the program.
    const QString key = QStringLiteral("%1|%2|%3").arg(color.rgba()).arg(side).arg(ratio);
    if (const auto found = dots.constFind(key); found != dots.constEnd()) return *found;
    QPixmap dot(QSize(side, side) * ratio);
    // With the ratio set, the painter below works in logical units: a side of 16 gives a dot 8
    // across, starting at 4.
    dot.setDevicePixelRatio(ratio);
    dot.fill(Qt::transparent);
    QPainter painter(&dot);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(color);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(side * 0.25, side * 0.25, side * 0.5, side * 0.5));
    return dots.insert(key, dot).value();
}

}  // namespace

PathParts FileRowPainter::pathParts(const GitFile& file) {
    return splitPath(visibleText(QString::fromStdString(file.path())));
}

QFont FileRowPainter::font(const QFont& base) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // pointSizeF() is -1 for a font sized in pixels; 10 stands in, giving 9. A base of 8.5 would
    // give 7.5 and is raised to 8.
    const qreal size = base.pointSizeF() > 0 ? base.pointSizeF() : 10;
    font.setPointSizeF(std::max(size - 1, 8.0));
    return font;
}

QSize FileRowPainter::sizeHint(const GitFile& file, const QFont& base) {
    const QFont rowFont = font(base);
    const QFontMetricsF exact(rowFont);
    const PathParts parts = pathParts(file);
    // Each part is rounded up on its own, as in shownParts(), so a row given exactly this width
    // has room for both parts whole.
    const int text = static_cast<int>(std::ceil(exact.horizontalAdvance(parts.dir))) +
                     static_cast<int>(std::ceil(exact.horizontalAdvance(parts.name)));
    const int width = rowPadding.left() + iconSide + iconSpacing + text + rowPadding.right();
    const int height = std::max(iconSide, QFontMetrics(rowFont).height() + 2 * textPadding) + rowPadding.top() +
                       rowPadding.bottom();
    return {width, height};
}

namespace {

QRect fileRowTextRect(const QRect& rect) {
    QRect text = rect.marginsRemoved(rowPadding);
    text.setLeft(text.left() + FileRowPainter::iconSide + FileRowPainter::iconSpacing);
    return text;
}

}  // namespace

// The name has first claim on the width: with 100 to share, a name of 70 leaves a directory of 50
// only 30, so the directory is cut in the middle. The name is then fitted to what the shortened
// directory leaves, measured afresh.
PathParts FileRowPainter::shownParts(const GitFile& file, const QRect& rect, const QFont& base) {
    const QFontMetricsF exact(font(base));
    const int width = fileRowTextRect(rect).width();
    const PathParts parts = pathParts(file);
    const int nameWidth = static_cast<int>(std::ceil(exact.horizontalAdvance(parts.name)));
    const QString dir = exact.elidedText(parts.dir, Qt::ElideMiddle, std::max(0, width - nameWidth));
    const int dirWidth = static_cast<int>(std::ceil(exact.horizontalAdvance(dir)));
    return {dir, exact.elidedText(parts.name, Qt::ElideMiddle, std::max(0, width - dirWidth))};
}

void FileRowPainter::paint(QPainter& painter, const QRect& rect, const GitFile& file, const QPalette& palette) {
    painter.save();
    const QRect content = rect.marginsRemoved(rowPadding);
    const auto change = file.changeType();
    const QRect iconRect(content.left(), content.center().y() - iconSide / 2, iconSide, iconSide);
    painter.drawPixmap(iconRect, tintedIcon(changeTypeIconName(change), ColorResource::forPalette(changeTypeIconColor(change), palette), iconSide,
                                            painter.device() ? painter.device()->devicePixelRatioF() : 1.0));

    // Must run before setFont(): shownParts() expects the base font and derives the row font
    // itself.
    const PathParts shown = shownParts(file, rect, painter.font());
    const QFont rowFont = font(painter.font());
    painter.setFont(rowFont);
    QRect textRect = fileRowTextRect(rect);
    painter.setPen(palette.color(QPalette::PlaceholderText));
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, shown.dir);
    // The name starts where the directory ends, with the same rounding up as in shownParts(), so
    // the room worked out there is the room it gets.
    textRect.setLeft(textRect.left() + static_cast<int>(std::ceil(QFontMetricsF(rowFont).horizontalAdvance(shown.dir))));
    painter.setPen(palette.color(QPalette::WindowText));
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, shown.name);
    painter.restore();
}

}  // namespace nemora
