#pragma once

#include <QColor>
#include <QString>

namespace nemora {

// The stored accent colour: six upper-case hexadecimal digits RRGGBB.
namespace AccentColorValue {

QString defaultHex();

// Trimmed, every "#" removed, upper-cased; kept when it is six characters
// that parse as an unsigned hexadecimal number (one leading sign allowed, as
// the platform's integer parser does), otherwise the default.
QString normalize(const QString& text);

// The normalised text as an opaque sRGB colour.
QColor color(const QString& text);

}  // namespace AccentColorValue

}  // namespace nemora
