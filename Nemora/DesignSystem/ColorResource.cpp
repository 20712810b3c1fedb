/*
 * Looks colours up by name in a JSON table and picks the light or dark value from the palette's
 * window colour. The table is parsed once and kept; forPalette() builds a second lookup from it,
 * leading from light values to dark ones. Callers can therefore hold plain light colours and
 * translate them when painting.
 */
#include "DesignSystem/ColorResource.h"

#include "Core/Utilities/BundleExtensions.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

namespace nemora {

namespace {

const QJsonObject& colorTable() {
    static const QJsonObject table = [] {
        // The resources must be registered before the open. A failed open leaves an empty table
        // for the rest of the run, as the result is kept.
        registerBundleResources();
        QFile file(QString::fromLatin1(ColorResource::resource));
        if (!file.open(QIODevice::ReadOnly)) return QJsonObject();
        return QJsonDocument::fromJson(file.readAll()).object();
    }();
    return table;
}

}  // namespace

QColor ColorResource::named(const QString& name, bool dark) {
    const QJsonObject entry = colorTable().value(name).toObject();
    return QColor::fromString(entry.value(dark ? QLatin1String("dark") : QLatin1String("light")).toString());
}

bool ColorResource::isDark(const QPalette& palette) {
    return palette.color(QPalette::Active, QPalette::Window).lightnessF() < 0.5;
}

QColor ColorResource::forPalette(const QColor& color, const QPalette& palette) {
    if (!color.isValid() || !isDark(palette)) return color;
    // Keyed by the light value without alpha, so a half-transparent signal colour is still found.
    // If two signal entries share a light value, the later key wins.
    static const QHash<QRgb, QColor> darkOfLight = [] {
        QHash<QRgb, QColor> map;
        for (auto entry = colorTable().begin(); entry != colorTable().end(); ++entry) {
            if (!entry.key().startsWith(QLatin1String("Signal"))) continue;
            map.insert(named(entry.key(), false).rgb(), named(entry.key(), true));
        }
        return map;
    }();
    const auto found = darkOfLight.constFind(color.rgb());
    if (found == darkOfLight.constEnd()) return color;
    QColor dark = *found;
    dark.setAlphaF(color.alphaF());
    return dark;
}

QColor ColorResource::accent(const QPalette& palette) {
    return named(QStringLiteral("AccentColor"), isDark(palette));
}

QColor ColorResource::banner(const QPalette& palette) {
    return named(QStringLiteral("Banner"), isDark(palette));
}

QColor ColorResource::conflict(const QPalette& palette) {
    return named(QStringLiteral("Conflict"), isDark(palette));
}

}  // namespace nemora
