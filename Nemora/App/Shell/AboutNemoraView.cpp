/*
 * Lays out the About window's content: the icon on the left, three lines of text on the right. The
 * icon is the application's own when it yields a picture, otherwise a tile painted here.
 * Everything is set once in the constructor, so a later change of icon, palette or screen scale is
 * not picked up.
 */
#include "App/Shell/AboutNemoraView.h"

#include "App/Shell/NemoraApp.h"
#include "Core/Utilities/Localized.h"
#include "DesignSystem/PlainLabel.h"
#include "DesignSystem/ViewEnvironment.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace nemora {

namespace {

// The application's icon; until it has one, a tile in the accent colour
// with the name's initial, so the window never shows a hole.
QPixmap applicationIcon(const QWidget* view, qreal devicePixelRatio) {
    const QIcon icon = QApplication::windowIcon();
    // Device pixels: 128 at a ratio of 1.5 makes 192.
    const int pixels = qRound(AboutNemoraView::iconSize * devicePixelRatio);
    if (!icon.isNull()) {
        QPixmap pixmap = icon.pixmap(QSize(AboutNemoraView::iconSize, AboutNemoraView::iconSize), devicePixelRatio);
        // An icon that is not null can still give no picture, in which case the tile is painted.
        if (!pixmap.isNull()) return pixmap;
    }
    QPixmap tile(pixels, pixels);
    // From here the painter works in logical units, so the sizes below hold at each scale. The
    // area is 112 units square, from 8 to 120.
    tile.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap's contents are undefined, and the corners outside the rounded shape would show
    // them.
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(8, 8, AboutNemoraView::iconSize - 16, AboutNemoraView::iconSize - 16);
    QPainterPath shape;
    shape.addRoundedRect(area, 26, 26);
    const QColor accent = ViewEnvironment::appAccentColor(view);
    QLinearGradient fill(area.topLeft(), area.bottomLeft());
    fill.setColorAt(0, accent.lighter(115));
    fill.setColorAt(1, accent.darker(115));
    painter.fillPath(shape, fill);
    QFont font = view->font();
    font.setPixelSize(64);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(area, Qt::AlignCenter, NemoraApp::appName().left(1).toUpper());
    return tile;
}

// Needs a base font sized in points, since pointSizeF() is -1 for one sized in pixels. From 10
// points, 2.0 gives 20 and 0.92 gives 9.2.
QFont scaledFont(const QFont& base, qreal factor, bool bold = false) {
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * factor);
    font.setBold(bold);
    return font;
}

}  // namespace

AboutNemoraView::AboutNemoraView(const QString& version, QWidget* parent) : QWidget(parent) {
    auto* icon = new PlainLabel(this);
    icon->setFixedSize(iconSize, iconSize);
    icon->setPixmap(applicationIcon(this, devicePixelRatioF()));

    QLabel* name = new PlainLabel(NemoraApp::appName(), this);
    name->setFont(scaledFont(font(), 2.0, true));
    QLabel* versionLabel = new PlainLabel(Localized(QStringLiteral("about.version"), version), this);
    versionLabel->setFont(scaledFont(font(), 0.92));
    QLabel* copyright = new PlainLabel(Localized(QStringLiteral("about.copyright")), this);
    copyright->setFont(scaledFont(font(), 0.77));
    for (QLabel* secondary : {versionLabel, copyright}) {
        QPalette palette = secondary->palette();
        // The palette's placeholder colour mutes these two lines and suits light and dark themes
        // alike.
        palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
        secondary->setPalette(palette);
        secondary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }

    // With fixed heights the spare space goes to the stretches above and below, which keeps the
    // lines together and centred.
    for (QLabel* label : {name, versionLabel, copyright}) label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto* texts = new QVBoxLayout;
    // A nested layout would take the row's 32-point spacing.
    texts->setSpacing(6);
    texts->addStretch();
    texts->addWidget(name);
    texts->addWidget(versionLabel);
    texts->addWidget(copyright);
    texts->addStretch();

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(32, 24, 32, 32);
    row->setSpacing(32);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    // The stretch factor gives spare width to the texts, while the icon keeps its own.
    row->addLayout(texts, 1);
}

}  // namespace nemora
