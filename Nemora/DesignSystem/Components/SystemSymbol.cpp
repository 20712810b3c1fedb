#include "DesignSystem/Components/SystemSymbol.h"

#include <QHash>

namespace nemora {

QString SystemSymbol::themeName(const QString& symbol) {
    static const QHash<QString, QString> names{
        {"checkmark.circle.fill", "emblem-default"},
        {"display", "computer"},
        {"antenna.radiowaves.left.and.right", "network-wireless"},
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
    };
    return names.value(symbol, symbol);
}

QIcon SystemSymbol::icon(const QString& symbol) {
    // A theme lookup searches the icon directories; rows paint thousands.
    static QHash<QString, QIcon> icons;
    auto found = icons.constFind(symbol);
    if (found == icons.constEnd()) found = icons.insert(symbol, QIcon::fromTheme(themeName(symbol)));
    return *found;
}

}  // namespace nemora
