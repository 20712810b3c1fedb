#include "DesignSystem/ColorResource.h"

#include "Core/Utilities/BundleExtensions.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace nemora {

namespace {

const QJsonObject& colorTable() {
    static const QJsonObject table = [] {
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
