#pragma once

#include <QIcon>
#include <QString>

namespace nemora {

// The icons the shared controls name by their symbol names ("tag.fill"),
// looked up in the desktop's icon theme under the freedesktop name that
// means the same thing.
class SystemSymbol {
public:
    // The freedesktop name for `symbol`, or `symbol` itself when unmapped.
    static QString themeName(const QString& symbol);
    // The themed icon; null when the theme has none. GUI thread only: the
    // lookups are kept for the life of the application.
    static QIcon icon(const QString& symbol);
};

}  // namespace nemora
