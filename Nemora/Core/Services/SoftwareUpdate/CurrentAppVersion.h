#pragma once

#include <QString>

namespace nemora {

// The version of the running application.
struct CurrentAppVersion {
    QString version;

    // The application's version string: the one set on the application,
    // else the build's.
    static CurrentAppVersion bundle();
    // The version the build was made as ("0.1.0").
    static QString buildVersion();
    // `applicationVersion`, "0" when it is empty.
    static CurrentAppVersion from(const QString& applicationVersion);

    friend bool operator==(const CurrentAppVersion&, const CurrentAppVersion&) = default;
};

}  // namespace nemora
