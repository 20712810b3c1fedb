#pragma once

// Finds a child widget of a screen the way a test meets it: by its object
// name. A missing child ends the test with what was sought, instead of a null
// pointer crashing it further on.

#include <QObject>
#include <QString>

#include <stdexcept>
#include <string>

namespace nemora::testing {

// The child of `root` of type T named `name` (any name when empty).
template <class T>
T& conflictDiffChild(const QObject& root, const QString& name = {}) {
    if (T* child = root.findChild<T*>(name)) return *child;
    throw std::runtime_error(std::string("no ") + T::staticMetaObject.className() + " named '" +
                             name.toStdString() + "' under " + root.metaObject()->className());
}

}  // namespace nemora::testing
