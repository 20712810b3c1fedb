#pragma once

#include <QColor>
#include <QMetaType>
#include <QPalette>

namespace nemora {

// A row colour with a light and a dark form. The form is chosen when the row
// is painted, so a switch of appearance repaints rows in the new form.
struct RowBackground {
    QColor light;
    QColor dark;

    QColor resolved(const QPalette& palette) const;

    // Dark when the window colour is closer to black than to white.
    static bool isDark(const QPalette& palette);

    friend bool operator==(const RowBackground&, const RowBackground&) = default;
};

}  // namespace nemora

Q_DECLARE_METATYPE(nemora::RowBackground)
