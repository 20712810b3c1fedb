#pragma once

#include <QString>

namespace nemora {

// One label/value row of a settings section; the label identifies it.
struct SettingsRowModel {
    QString label;
    QString value;

    const QString& id() const { return label; }
    bool operator==(const SettingsRowModel&) const = default;
};

}  // namespace nemora
