#pragma once

// Finds the parts of a form, sheet or pane by the names the product gives
// them, and fails the test loudly when one is missing: a renamed or dropped
// widget is a fault to report, never a null to crash on.

#include <QObject>
#include <QString>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace nemora::testing {

template <typename T>
T* formChild(const QObject& parent, const QString& name) {
    if (T* child = parent.findChild<T*>(name)) return child;
    const std::string message = "no " + std::string(T::staticMetaObject.className()) + " named '" +
                                name.toStdString() + "' in " + parent.metaObject()->className();
    ADD_FAILURE() << message;
    // Ends the test here: the caller has nothing to look at.
    throw std::logic_error(message);
}

}  // namespace nemora::testing
