/*
 * Gives a remembered folder its identifier, a title that tells it apart from its namesakes, and a
 * JSON form. The encoded URL serves both as identifier and as the stored path, so title()
 * recognises the workspace itself in the list by it. Reading JSON back checks every field before a
 * Workspace is built.
 */
#include "Core/Domain/Workspace.h"

#include <QHashFunctions>

#include <algorithm>

namespace nemora {

QString Workspace::id() const {
    return path.toString(QUrl::FullyEncoded);
}

namespace {

// The folder holding the workspace's folder.
QString holderPath(const Workspace& workspace) {
    // "/home/me/repo/" loses its trailing slash first, otherwise the last slash would be the final
    // character and the result would be the folder itself; then the cut gives "/home/me".
    QString path = workspace.path.isLocalFile() ? workspace.path.toLocalFile() : workspace.path.path();
    while (path.size() > 1 && path.endsWith(u'/')) path.chop(1);
    const qsizetype slash = path.lastIndexOf(u'/');
    // A slash at 0 ("/repo") or none at all gives the root, never an empty path.
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// For "/" the last section is empty, so the path itself is returned.
QString lastComponent(const QString& path) {
    const QString name = path.section(u'/', -1);
    return name.isEmpty() ? path : name;
}

}  // namespace

QString Workspace::title(const QList<Workspace>& all) const {
    const QString holder = holderPath(*this);
    // 0: the name is its own; 1: the holder's name tells it apart; 2: the
    // holder's path does; 3: only the folder's own path does (names that
    // differ in case only, in one folder).
    int needed = 0;
    for (const Workspace& other : all) {
        // Skips this workspace and any entry with the same URL, which no title could tell apart.
        if (other.id() == id() || other.name.compare(name, Qt::CaseInsensitive) != 0) continue;
        const QString otherHolder = holderPath(other);
        if (otherHolder == holder) {
            // 3 is the highest level, and the std::max calls below keep a later namesake from
            // lowering it.
            needed = 3;
        } else if (lastComponent(otherHolder).compare(lastComponent(holder), Qt::CaseInsensitive) == 0) {
            // With holders "/a/work" and "/b/work" the name "work" would not separate them, so the
            // whole path is needed.
            needed = std::max(needed, 2);
        } else {
            needed = std::max(needed, 1);
        }
    }
    const QString dash = QStringLiteral(" \u2014 ");
    switch (needed) {
    case 0: return name;
    case 1: return name + dash + lastComponent(holder);
    case 2: return name + dash + holder;
    default: {
        QString own = path.isLocalFile() ? path.toLocalFile() : path.path();
        while (own.size() > 1 && own.endsWith(u'/')) own.chop(1);
        return name + dash + own;
    }
    }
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
    // Types are checked first because toString() turns a non-string into an empty string without
    // an error.
    if (!name.isString() || !path.isString() || !bookmark.isString()) return std::nullopt;

    const QUrl url(path.toString(), QUrl::StrictMode);
    if (!url.isValid() || url.isEmpty()) return std::nullopt;
    // Invalid Base64 rejects the whole entry instead of being skipped over; an empty bookmark
    // decodes to empty bytes and is accepted.
    const auto decoded =
        QByteArray::fromBase64Encoding(bookmark.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return Workspace{name.toString(), url, *decoded};
}

// Covers the same three members as operator==, so equal workspaces hash alike; keep the two in
// step.
size_t qHash(const Workspace& workspace, size_t seed) {
    return qHashMulti(seed, workspace.name, workspace.path, workspace.bookmark);
}

}  // namespace nemora
