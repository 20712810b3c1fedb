#pragma once

// A screen's parts found the way a test meets them: by the name the product
// gave them. A missing or ambiguous name fails the test loudly instead of
// handing back a null pointer to crash on.

#include <QList>
#include <QObject>
#include <QString>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace nemora::testing {

// The one child of `root` of type T named `name`; throws (failing the test)
// when there is none or more than one.
template <typename T>
T& namedChild(const QObject& root, const QString& name) {
    const QList<T*> found = root.findChildren<T*>(name);
    if (found.size() != 1) {
        const std::string message = std::to_string(found.size()) + " " + T::staticMetaObject.className() +
                                    " named '" + name.toStdString() + "' under " + root.metaObject()->className();
        ADD_FAILURE() << message;
        throw std::runtime_error(message);
    }
    return *found.front();
}

template <typename T>
T& namedChild(const QObject* root, const QString& name) {
    if (!root) {
        ADD_FAILURE() << "no widget to look in for '" << name.toStdString() << "'";
        throw std::runtime_error("no widget to look in");
    }
    return namedChild<T>(*root, name);
}

// The child named `name` on screen under `root`, null while none is: a
// closed sheet or dialog may linger hidden until it is deleted. More than
// one shown at a time is a fault.
template <typename T>
T* shownChild(const QObject* root, const QString& name) {
    if (!root) return nullptr;
    T* shown = nullptr;
    for (T* child : root->findChildren<T*>(name)) {
        if (!child->isVisible()) continue;
        if (shown) ADD_FAILURE() << "two " << T::staticMetaObject.className() << " named '" << name.toStdString()
                                 << "' shown at once";
        shown = child;
    }
    return shown;
}

template <typename T>
T* shownChild(const QObject& root, const QString& name) {
    return shownChild<T>(&root, name);
}

}  // namespace nemora::testing
