/*
 * Stores a folder as its path and turns it back into a URL, checking on both ways that the folder
 * exists.
 */
#include "Core/Services/PathBookmarkProvider.h"

#include "Core/Services/BookmarkError.h"

#include <QDir>
#include <QFileInfo>

namespace nemora {

QByteArray PathBookmarkProvider::createBookmark(const QUrl& folder) {
    if (!folder.isLocalFile()) throw BookmarkError(QStringLiteral("“%1” is not a local folder.").arg(folder.toString()));
    // Cleaning gives one spelling per path: "/home/a/../b/" is stored as "/home/b".
    const QString path = QDir::cleanPath(folder.toLocalFile());
    if (!QFileInfo(path).isDir()) throw BookmarkError(QStringLiteral("The folder “%1” doesn’t exist.").arg(path));
    return path.toUtf8();
}

BookmarkProvider::Resolution PathBookmarkProvider::resolveBookmark(const QByteArray& bookmark) {
    const QString path = QString::fromUtf8(bookmark);
    // A relative path is refused because its meaning would depend on the working directory.
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || !QFileInfo(path).isDir())
        throw BookmarkError(QStringLiteral("The folder “%1” can’t be found.").arg(path));
    // The trailing slash marks the URL as a folder, so relative URLs resolve inside it; "/"
    // already ends in one.
    return {QUrl::fromLocalFile(path == QStringLiteral("/") ? path : path + QLatin1Char('/')), false};
}

}  // namespace nemora
