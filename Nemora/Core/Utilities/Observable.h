#pragma once

#include <utility>

namespace nemora {

// The setter pattern of every observable state holder: store the value and
// report whether it changed, so the caller emits its `...Changed` signal only
// for a real change.
//
//   void Holder::setName(const QString& name) {
//       if (assignIfChanged(name_, name)) emit nameChanged();
//   }
template <typename T, typename U>
bool assignIfChanged(T& field, U&& value) {
    if (field == value) return false;
    field = std::forward<U>(value);
    return true;
}

}  // namespace nemora
