#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace nemora {

// One remembered repository folder and the bookmark through which it is
// found again.
struct Workspace {
    QString name;        // the folder's last path component when added or refreshed
    QUrl path;           // the folder, a file URL with a trailing slash
    QByteArray bookmark;

    // The folder URL's absolute string, e.g. "file:///home/me/repo/".
    QString id() const;

    // The name shown for it among `all`: its name, and beside a name another
    // workspace of `all` shares, the folder that holds it ("app — work"),
    // that folder's whole path when the holders share their names too, or its
    // own path when both sit in one folder.
    QString title(const QList<Workspace>& all) const;

    // {"name", "path" (absolute URL string), "bookmark" (Base64)}.
    QJsonObject toJson() const;
    // Nothing unless all three keys are present and well-formed; other keys are ignored.
    static std::optional<Workspace> fromJson(const QJsonValue& value);

    friend bool operator==(const Workspace&, const Workspace&) = default;
};

size_t qHash(const Workspace& workspace, size_t seed = 0);

}  // namespace nemora

template <>
struct std::hash<nemora::Workspace> {
    std::size_t operator()(const nemora::Workspace& workspace) const noexcept { return nemora::qHash(workspace); }
};
