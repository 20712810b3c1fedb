#pragma once

// Finds a named child the way a test meets a screen's parts: by the name the
// product gave it. A missing or ambiguous name fails the test loudly instead
// of handing back a null pointer to crash on.

#include <QObject>
#include <QString>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace nemora::testing {

// The one child of `root` of type T named `name`; throws (failing the
// test) when there is none or more than one.
template <typename T>
T& paneChild(const QObject& root, const QString& name) {
    const QList<T*> found = root.findChildren<T*>(name);
    if (found.size() != 1) {
        const std::string message = std::to_string(found.size()) + " children named '" + name.toStdString() +
                                    "' of the wanted type under " + root.metaObject()->className();
        ADD_FAILURE() << message;
        throw std::runtime_error(message);
    }
    return *found.front();
}

template <typename T>
T& paneChild(const QObject* root, const QString& name) {
    if (!root) {
        ADD_FAILURE() << "no widget to look in for '" << name.toStdString() << "'";
        throw std::runtime_error("no widget to look in");
    }
    return paneChild<T>(*root, name);
}

}  // namespace nemora::testing
