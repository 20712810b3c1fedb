#pragma once

#include <QString>

#include <cstddef>
#include <optional>

namespace nemora {

// Text raw values of an enumeration, specialised next to each enumeration as
//   template <> struct RawValues<E> { static constexpr const char* values[] = {...}; };
// in the order of its cases.
template <typename E>
struct RawValues;

template <typename E>
QString rawValue(E value) {
    return QString::fromLatin1(RawValues<E>::values[static_cast<std::size_t>(value)]);
}

// The case whose raw value is exactly `text`, or nothing.
template <typename E>
std::optional<E> fromRawValue(const QString& text) {
    constexpr std::size_t count = std::size(RawValues<E>::values);
    for (std::size_t i = 0; i < count; ++i) {
        if (text == QLatin1String(RawValues<E>::values[i])) return static_cast<E>(i);
    }
    return std::nullopt;
}

template <typename E>
constexpr std::size_t caseCount() {
    return std::size(RawValues<E>::values);
}

}  // namespace nemora
