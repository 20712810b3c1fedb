#pragma once

#include <QString>

namespace nemora {

// The version of the running application.
struct CurrentAppVersion {
    QString version;

    // The application's version string, "0" when it has none.
    static CurrentAppVersion bundle();
    static CurrentAppVersion from(const QString& applicationVersion);

    friend bool operator==(const CurrentAppVersion&, const CurrentAppVersion&) = default;
};

}  // namespace nemora
