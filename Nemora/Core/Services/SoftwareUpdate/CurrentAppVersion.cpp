/*
 * Finds the running version in three steps: the one set on the application, else the build's, else
 * "0", so the result is never empty.
 */
#include "Core/Services/SoftwareUpdate/CurrentAppVersion.h"

#include <QCoreApplication>

namespace nemora {

CurrentAppVersion CurrentAppVersion::from(const QString& applicationVersion) {
    return {applicationVersion.isEmpty() ? QStringLiteral("0") : applicationVersion};
}

CurrentAppVersion CurrentAppVersion::bundle() {
    const QString set = QCoreApplication::applicationVersion();
    return from(set.isEmpty() ? buildVersion() : set);
}

QString CurrentAppVersion::buildVersion() {
    return QStringLiteral(NEMORA_VERSION);
}

}  // namespace nemora
