/*
 * Looks up the application's name in the build information, trying two keys in turn before a fixed
 * fallback.
 */
#include "App/Shell/NemoraApp.h"

namespace nemora {

QString NemoraApp::appName() {
    return appName(BuildInfo::main());
}

QString NemoraApp::appName(const BuildInfo& info) {
    if (auto name = info.string(QString::fromLatin1(displayNameKey))) return *name;
    if (auto name = info.string(QString::fromLatin1(nameKey))) return *name;
    return QStringLiteral("Nemora");
}

}  // namespace nemora
