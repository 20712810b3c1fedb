#include "Core/Services/Settings/AccentColorValue.h"

#include <optional>

namespace nemora::AccentColorValue {

namespace {

// The value of a text made of hexadecimal digits only (upper case); no sign.
std::optional<quint32> parseHexDigits(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    quint32 value = 0;
    for (const QChar c : text) {
        const int digit = QStringLiteral("0123456789ABCDEF").indexOf(c);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<quint32>(digit);
    }
    return value;
}

}  // namespace

QString defaultHex() {
    return QStringLiteral("7B96E8");
}

QString normalize(const QString& text) {
    QString candidate = text.trimmed();
    candidate.remove(QLatin1Char('#'));
    candidate = candidate.toUpper();
    // Six hexadecimal digits and nothing else: a sign ("+12345") is no digit.
    if (candidate.size() == 6 && parseHexDigits(candidate)) return candidate;
    return defaultHex();
}

QColor color(const QString& text) {
    const quint32 value = parseHexDigits(normalize(text)).value_or(0);
    return QColor::fromRgb((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

}  // namespace nemora::AccentColorValue
