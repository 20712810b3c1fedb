#pragma once

#include <QString>

#include <optional>

namespace nemora {

// Registers the application's resources (the string table, the instruction
// texts); idempotent. Needed because they live in a static library.
void registerBundleResources();

// The bundled text resource "<name>.md" as UTF-8 text, or nothing when there
// is no such resource or it is not valid UTF-8.
std::optional<QString> bundleText(const QString& name);

}  // namespace nemora
