#include "Core/Utilities/BundleInfo.h"

#include "Core/Utilities/BundleExtensions.h"

#include <QFile>
#include <QJsonDocument>

namespace nemora {

BundleInfo::BundleInfo(QJsonObject values) : values_(std::move(values)) {}

const BundleInfo& BundleInfo::main() {
    static const BundleInfo info = [] {
        registerBundleResources();
        return load(QString::fromLatin1(resource));
    }();
    return info;
}

BundleInfo BundleInfo::load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return BundleInfo();
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    return BundleInfo(document.isObject() ? document.object() : QJsonObject());
}

std::optional<QString> BundleInfo::string(const QString& key) const {
    const QJsonValue value = values_.value(key);
    if (!value.isString() || value.toString().isEmpty()) return std::nullopt;
    return value.toString();
}

QString BundleInfo::bundleIdentifier() const {
    return string(QString::fromLatin1(bundleIdentifierKey)).value_or(QString::fromLatin1(defaultBundleIdentifier));
}

}  // namespace nemora
