#include "Core/Services/SoftwareUpdate/CurrentAppVersion.h"

#include <QCoreApplication>

namespace nemora {

CurrentAppVersion CurrentAppVersion::from(const QString& applicationVersion) {
    return {applicationVersion.isEmpty() ? QStringLiteral("0") : applicationVersion};
}

CurrentAppVersion CurrentAppVersion::bundle() {
    return from(QCoreApplication::applicationVersion());
}

}  // namespace nemora
