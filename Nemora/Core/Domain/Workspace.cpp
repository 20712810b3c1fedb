#include "Core/Domain/Workspace.h"

#include <QHashFunctions>

namespace nemora {

QString Workspace::id() const {
    return path.toString(QUrl::FullyEncoded);
}

QJsonObject Workspace::toJson() const {
    return QJsonObject{
        {QStringLiteral("name"), name},
        {QStringLiteral("path"), id()},
        {QStringLiteral("bookmark"), QString::fromLatin1(bookmark.toBase64())},
    };
}

std::optional<Workspace> Workspace::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue name = object.value(QStringLiteral("name"));
    const QJsonValue path = object.value(QStringLiteral("path"));
    const QJsonValue bookmark = object.value(QStringLiteral("bookmark"));
    if (!name.isString() || !path.isString() || !bookmark.isString()) return std::nullopt;

    const QUrl url(path.toString(), QUrl::StrictMode);
    if (!url.isValid() || url.isEmpty()) return std::nullopt;
    const auto decoded =
        QByteArray::fromBase64Encoding(bookmark.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return Workspace{name.toString(), url, *decoded};
}

size_t qHash(const Workspace& workspace, size_t seed) {
    return qHashMulti(seed, workspace.name, workspace.path, workspace.bookmark);
}

}  // namespace nemora
