#include "Core/Utilities/BuildInfo.h"

#include "Core/Utilities/BundleExtensions.h"

#include <QFile>
#include <QJsonDocument>

namespace nemora {

BuildInfo::BuildInfo(QJsonObject values) : values_(std::move(values)) {}

const BuildInfo& BuildInfo::main() {
    static const BuildInfo info = [] {
        registerBundleResources();
        return load(QString::fromLatin1(resource));
    }();
    return info;
}

BuildInfo BuildInfo::load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return BuildInfo();
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    return BuildInfo(document.isObject() ? document.object() : QJsonObject());
}

std::optional<QString> BuildInfo::string(const QString& key) const {
    const QJsonValue value = values_.value(key);
    if (!value.isString() || value.toString().isEmpty()) return std::nullopt;
    return value.toString();
}

QString BuildInfo::bundleIdentifier() const {
    return string(QString::fromLatin1(bundleIdentifierKey)).value_or(QString::fromLatin1(defaultBundleIdentifier));
}

}  // namespace nemora
