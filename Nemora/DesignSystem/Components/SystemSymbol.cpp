/*
 * Resolves a symbol name to an icon and paints it in one flat colour. The path runs from paint()
 * through pixmap() and icon() to themeName(), and each of the last three keeps a static table, so
 * a symbol already seen costs a hash lookup or two. The desktop's icon theme is asked first and
 * the bundled drawings serve as the fallback. The tables have no lock and are shared by every
 * caller.
 */
#include "DesignSystem/Components/SystemSymbol.h"

#include "Core/Utilities/BundleExtensions.h"

#include <QFile>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>

namespace nemora {

namespace {

// The file is named after the mapped name, not the symbol: "tag" and "tag.fill" both give
// ":/nemora/Symbols/tag.svg", so one drawing serves both.
QString bundledPath(const QString& symbol) {
    return QStringLiteral(":/nemora/Symbols/%1.svg").arg(SystemSymbol::themeName(symbol));
}

// Enough for every symbol in a few colours and sizes; a flood of colours
// (an animated tint) starts the set afresh rather than growing it.
constexpr qsizetype maximumPixmaps = 512;

}  // namespace

QString SystemSymbol::themeName(const QString& symbol) {
    // Several symbols may share one name ("trash", "trash.fill" and "xmark.bin" all give
    // "edit-delete"), but a key must appear once, as a later duplicate would replace the earlier
    // entry.
    static const QHash<QString, QString> names{
        {"checkmark.circle.fill", "emblem-default"},
        {"gauge.with.dots.needle.0percent", "nemora-gauge-low"},
        {"gauge.with.dots.needle.50percent", "nemora-gauge-medium"},
        {"gauge.with.dots.needle.100percent", "nemora-gauge-high"},
        {"forward.fill", "media-skip-forward"},
        {"display", "computer"},
        {"antenna.radiowaves.left.and.right", "network-wireless"},
        {"dot.radiowaves.right", "network-wireless"},
        {"tag", "tag"},
        {"tag.fill", "tag"},
        {"tray.full.fill", "mail-inbox"},
        {"person.fill", "avatar-default"},
        {"chevron.right", "go-next"},
        {"doc.on.doc", "edit-copy"},
        {"plus", "list-add"},
        {"minus", "list-remove"},
        {"arrow.up", "go-up"},
        {"arrow.down", "go-down"},
        {"arrow.clockwise", "view-refresh"},
        {"trash", "edit-delete"},
        {"xmark", "window-close"},
        {"exclamationmark.triangle.fill", "dialog-warning"},
        {"questionmark", "dialog-question"},
        {"pencil", "document-edit"},
        {"plus.circle.fill", "list-add"},
        {"minus.circle.fill", "list-remove"},
        {"arrow.right.circle.fill", "go-next"},
        {"circle.fill", "media-record"},
        {"point.topleft.filled.down.to.point.bottomright.curvepath", "vcs-branch"},
        {"point.topleft.down.to.point.bottomright.filled.curvepath", "vcs-branch"},
        {"xmark.bin", "edit-delete"},
        {"trash.fill", "edit-delete"},
        {"tray.and.arrow.down", "go-down"},
        {"tray.and.arrow.down.fill", "go-down"},
        {"tray.and.arrow.up", "go-up"},
        {"tray.and.arrow.up.fill", "go-up"},
        {"arrow.uturn.backward", "view-refresh"},
        {"folder", "folder"},
        {"folder.fill", "folder"},
        {"plus.rectangle", "list-add"},
        {"icloud.and.arrow.down", "folder-download"},
        {"arrow.uturn.left", "edit-undo"},
        {"arrow.uturn.right", "edit-redo"},
        {"arrow.triangle.2.circlepath", "view-refresh"},
        {"icloud.and.arrow.up", "cloud-upload"},
        {"plus.capsule", "list-add-capsule"},
        {"terminal", "utilities-terminal"},
        {"keyboard", "input-keyboard"},
        {"cloud", "weather-overcast"},
        {"magnifyingglass", "system-search"},
        {"figure.2.arms.open", "go-up"},
        // The conflict suggestions sheet and the batch progress view.
        {"chevron.left", "go-previous"},
        {"play.fill", "media-playback-start"},
        {"doc.text.magnifyingglass", "edit-find"},
        {"sparkles.2", "nemora-sparkles"},
        {"circle.dotted", "nemora-circle-dotted"},
        // The diff view's layout toggle.
        {"square.split.2x1", "nemora-split-view"},
        {"sidebar.right", "nemora-sidebar-right"},
        {"square.text.square", "nemora-unified-view"},
        {"checkmark", "nemora-checkmark"},
        {"lightbulb", "nemora-lightbulb"},
        {"text.page.fill", "nemora-text-page"},
        // Search tokens.
        {"book", "nemora-book"},
        {"number", "nemora-number"},
        {"tray.full", "mail-inbox"},
        // The image diff's captions.
        {"photo", "image-x-generic"},
        {"ruler", "nemora-ruler"},
        {"doc", "text-x-generic"},
        // Settings tabs.
        {"user-identity", "avatar-default"},
    };
    return names.value(symbol, symbol);
}

bool SystemSymbol::hasBundledIcon(const QString& symbol) {
    // Comes first because a ":/" path can be found only once its resource is registered; icon()
    // relies on this too before it opens the drawing.
    registerBundleResources();
    return QFile::exists(bundledPath(symbol));
}

QIcon SystemSymbol::icon(const QString& symbol) {
    // A theme lookup searches the icon directories; rows paint thousands.
    static QHash<QString, QIcon> icons;
    auto found = icons.constFind(symbol);
    if (found == icons.constEnd()) {
        QIcon icon = QIcon::fromTheme(themeName(symbol));
        // QIcon loads a file on demand, so the file's existence is checked before the icon is
        // made. The bundle is consulted only when the theme has nothing.
        if (icon.isNull() && hasBundledIcon(symbol)) icon = QIcon(bundledPath(symbol));
        // A null icon is stored as well, so a symbol found nowhere is searched for once and not at
        // every paint.
        found = icons.insert(symbol, icon);
    }
    return *found;
}

QPixmap SystemSymbol::pixmap(const QString& symbol, int side, const QColor& color, qreal devicePixelRatio) {
    static QHash<QString, QPixmap> pixmaps;
    // Everything that changes the pixels is in the key, alpha included: "tag" at side 16 in opaque
    // red at ratio 2 gives "tag|16|ffff0000|2".
    const QString key = QStringLiteral("%1|%2|%3|%4").arg(symbol).arg(side).arg(color.rgba(), 0, 16).arg(devicePixelRatio);
    if (const auto found = pixmaps.constFind(key); found != pixmaps.constEnd()) return *found;
    const QIcon source = icon(symbol);
    QPixmap result;
    if (!source.isNull()) {
        // The pixmap is sized in device pixels but drawn in logical ones: side 16 at ratio 1.5
        // makes 24 by 24 pixels, which a 16 by 16 rectangle fills once the ratio is set.
        result = QPixmap(QSize(side, side) * devicePixelRatio);
        result.setDevicePixelRatio(devicePixelRatio);
        // A new pixmap has undefined contents, and the tint below depends on the alpha outside the
        // icon being 0.
        result.fill(Qt::transparent);
        QPainter painter(&result);
        source.paint(&painter, QRect(0, 0, side, side));
        // SourceIn keeps the fill only as far as the pixels already there are opaque, so the
        // icon's own colours give way to `color` while its soft edges stay. The icon must be
        // painted before this.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(QRect(0, 0, side, side), color);
    }
    // Clearing comes before the insert, so the new pixmap survives as the first of the fresh set.
    if (pixmaps.size() >= maximumPixmaps) pixmaps.clear();
    pixmaps.insert(key, result);
    return result;
}

void SystemSymbol::paint(QPainter& painter, const QRect& rect, const QString& symbol, const QColor& color) {
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    // The shorter side decides the size and the image starts at the top left: in a 20 by 16
    // rectangle it is 16 wide and leaves 4 free on the right.
    const QPixmap image = pixmap(symbol, std::min(rect.width(), rect.height()), color, ratio);
    if (!image.isNull()) painter.drawPixmap(rect.topLeft(), image);
}

}  // namespace nemora
