#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace nemora {

// The application's information list: deployment values that belong to the
// build and not to the code (bundle identifier, sign-in callback scheme,
// backend addresses, the backend's publishable key). Kept as a JSON object in
// the bundled resource `resource`; a build without it runs on the defaults.
class BuildInfo {
public:
    static constexpr auto resource = ":/nemora/Info.json";
    static constexpr auto bundleIdentifierKey = "BundleIdentifier";
    static constexpr auto defaultBundleIdentifier = "dev.vantrel.macOS.Nemora";

    explicit BuildInfo(QJsonObject values = {});

    // The bundled list, read once.
    static const BuildInfo& main();
    // The list in a resource or file; empty when it is absent or not a JSON object.
    static BuildInfo load(const QString& path);

    // The value under `key` when it is a non-empty text.
    std::optional<QString> string(const QString& key) const;
    // The identifier, `defaultBundleIdentifier` when the list has none.
    QString bundleIdentifier() const;

private:
    QJsonObject values_;
};

}  // namespace nemora
