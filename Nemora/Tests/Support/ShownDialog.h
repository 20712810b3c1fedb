#pragma once

// The question a controller keeps open over its host, found as the user
// meets it: by its name, on screen.

#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

namespace nemora::testing {

// The dialog named `name` on screen over `host`, null while none is; a
// closed dialog may linger hidden until it is deleted. More than one open
// at a time is a fault.
template <typename T>
T* shownDialog(const QWidget& host, const QString& name) {
    T* shown = nullptr;
    for (T* dialog : host.findChildren<T*>(name)) {
        if (!dialog->isVisible()) continue;
        if (shown) ADD_FAILURE() << "two dialogs named '" << name.toStdString() << "' open at once";
        shown = dialog;
    }
    return shown;
}

}  // namespace nemora::testing
