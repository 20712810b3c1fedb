#pragma once

// Child widgets found the way a test meets them: by the object name the
// product gives them, failing loudly when the name leads nowhere.

#include <QList>
#include <QObject>
#include <QString>
#include <QWidget>

#include <stdexcept>
#include <string>

namespace nemora::testing {

// The child of `parent` named `name`; throws (the test fails with the name)
// when there is none of that type.
template <typename T>
T* requiredAppChild(const QObject* parent, const QString& name) {
    T* child = parent ? parent->findChild<T*>(name) : nullptr;
    if (!child) throw std::runtime_error("no child named '" + name.toStdString() + "' of the expected type");
    return child;
}

// The shown child of `parent` named `name`, or null: a closed sheet may wait
// for its deferred deletion, and the user no longer meets it.
template <typename T>
T* shownAppChild(const QObject* parent, const QString& name) {
    if (!parent) return nullptr;
    for (T* child : parent->findChildren<T*>(name)) {
        if (child->isVisible()) return child;
    }
    return nullptr;
}

}  // namespace nemora::testing
