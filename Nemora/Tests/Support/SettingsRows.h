#pragma once

// Reads a settings section's rows as shown: its dividers and the value text
// beside a label.

#include <QFrame>
#include <QLabel>
#include <QString>
#include <QWidget>

namespace nemora::testing {

inline int settingsDividerCount(const QWidget& section) {
    return static_cast<int>(section.findChildren<QFrame*>(QStringLiteral("settingsRowDivider")).size());
}

// Empty when no row has the label.
inline QString settingsRowValue(const QWidget& section, const QString& label) {
    for (QLabel* value : section.findChildren<QLabel*>(QStringLiteral("settingsRowValue"))) {
        if (value->property("rowLabel").toString() == label) return value->text();
    }
    return {};
}

}  // namespace nemora::testing
