#include "Core/Services/Settings/AccentColorValue.h"

#include <optional>

namespace nemora::AccentColorValue {

namespace {

// The value of an unsigned hexadecimal text with an optional leading sign;
// "-" is accepted only for zero, which is not negative.
std::optional<quint32> parseUnsignedHex(const QString& text) {
    qsizetype i = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == QLatin1Char('+') || text[0] == QLatin1Char('-'))) {
        negative = text[0] == QLatin1Char('-');
        i = 1;
    }
    if (i >= text.size()) return std::nullopt;
    quint32 value = 0;
    for (; i < text.size(); ++i) {
        const int digit = QStringLiteral("0123456789ABCDEF").indexOf(text[i]);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<quint32>(digit);
    }
    if (negative && value != 0) return std::nullopt;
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
    if (candidate.size() == 6 && parseUnsignedHex(candidate)) return candidate;
    return defaultHex();
}

QColor color(const QString& text) {
    const quint32 value = parseUnsignedHex(normalize(text)).value_or(0);
    return QColor::fromRgb((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

}  // namespace nemora::AccentColorValue
