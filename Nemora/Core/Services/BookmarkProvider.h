#pragma once

#include <QByteArray>
#include <QUrl>

namespace nemora {

// Makes and resolves the bookmarks through which remembered folders are found
// again. Both operations throw BookmarkError on failure.
class BookmarkProvider {
public:
    struct Resolution {
        QUrl url;              // the folder the bookmark leads to now
        bool isStale = false;  // the bookmark should be made afresh
    };

    virtual ~BookmarkProvider() = default;
    virtual QByteArray createBookmark(const QUrl& folder) = 0;
    virtual Resolution resolveBookmark(const QByteArray& bookmark) = 0;
};

}  // namespace nemora
