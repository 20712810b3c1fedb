#include "DesignSystem/Components/FileRowPainter.h"

#include "Core/Domain/GitChangeTypePresentation.h"

#include <QFontDatabase>
#include <QHash>
#include <QIcon>
#include <QPainter>

namespace nemora {

namespace {

// Row padding around the label, then the path text's own vertical padding.
const QMargins rowPadding{8, 2, 8, 2};
constexpr int textPadding = 4;

QPixmap tintedIcon(const QString& name, const QColor& color, int side, qreal ratio) {
    static QHash<QString, QIcon> icons;
    auto found = icons.constFind(name);
    if (found == icons.constEnd()) found = icons.insert(name, QIcon::fromTheme(name));
    const QIcon icon = *found;
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    if (!icon.isNull()) {
        icon.paint(&painter, QRect(0, 0, side, side));
    } else {
        // No themed icon: a dot in the change's colour still tells the kind.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::black);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(side * 0.25, side * 0.25, side * 0.5, side * 0.5));
    }
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRect(0, 0, side, side), color);
    return pixmap;
}

}  // namespace

PathParts FileRowPainter::pathParts(const GitFile& file) {
    return splitPath(QString::fromStdString(file.path()));
}

QFont FileRowPainter::font(const QFont& base) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const qreal size = base.pointSizeF() > 0 ? base.pointSizeF() : 10;
    font.setPointSizeF(std::max(size - 1, 8.0));
    return font;
}

QSize FileRowPainter::sizeHint(const GitFile& file, const QFont& base) {
    const QFontMetrics metrics(font(base));
    const PathParts parts = pathParts(file);
    const int width = rowPadding.left() + iconSide + iconSpacing + metrics.horizontalAdvance(parts.dir + parts.name) +
                      rowPadding.right();
    const int height = std::max(iconSide, metrics.height() + 2 * textPadding) + rowPadding.top() + rowPadding.bottom();
    return {width, height};
}

void FileRowPainter::paint(QPainter& painter, const QRect& rect, const GitFile& file, const QPalette& palette) {
    painter.save();
    const QRect content = rect.marginsRemoved(rowPadding);
    const auto change = file.changeType();
    const QRect iconRect(content.left(), content.center().y() - iconSide / 2, iconSide, iconSide);
    painter.drawPixmap(iconRect, tintedIcon(changeTypeIconName(change), changeTypeIconColor(change), iconSide,
                                            painter.device() ? painter.device()->devicePixelRatioF() : 1.0));

    const QFont rowFont = font(painter.font());
    painter.setFont(rowFont);
    const QFontMetrics metrics(rowFont);
    const PathParts parts = pathParts(file);
    QRect textRect = content;
    textRect.setLeft(iconRect.right() + 1 + iconSpacing);
    // A long path gives way at the directory first.
    const int nameWidth = metrics.horizontalAdvance(parts.name);
    const int dirRoom = std::max(0, textRect.width() - nameWidth);
    const QString dir = metrics.elidedText(parts.dir, Qt::ElideMiddle, dirRoom);
    painter.setPen(palette.color(QPalette::PlaceholderText));
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, dir);
    textRect.setLeft(textRect.left() + metrics.horizontalAdvance(dir));
    painter.setPen(palette.color(QPalette::WindowText));
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                     metrics.elidedText(parts.name, Qt::ElideMiddle, textRect.width()));
    painter.restore();
}

}  // namespace nemora
