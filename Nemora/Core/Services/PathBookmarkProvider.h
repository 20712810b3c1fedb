#pragma once

#include "Core/Services/BookmarkProvider.h"

namespace nemora {

// The bookmark of a folder is its absolute path (UTF-8); it resolves while a
// folder exists there. Linux has no system bookmarks that follow a moved
// folder, so a moved folder fails to resolve, and a bookmark is never stale.
class PathBookmarkProvider : public BookmarkProvider {
public:
    QByteArray createBookmark(const QUrl& folder) override;
    Resolution resolveBookmark(const QByteArray& bookmark) override;
};

}  // namespace nemora
