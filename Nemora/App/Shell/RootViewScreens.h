#pragma once

#include "App/Coordinator/AppCoordinator.h"
#include "App/Shell/MainViewSlots.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>

class QDialog;
class QWidget;

namespace nemora {

class AppearanceController;

// Where the main and Settings windows get the screens they show. standard()
// is the application's choice; tests hand in their own.
struct RootViewScreens {
    // Clones `url` into a new folder inside `folder`; throws the clone's error.
    using CloneAction = std::function<QCoro::Task<void>(QString url, QUrl folder,
                                                        AppCoordinator::CloneProgressHandler onProgress)>;

    // The start screen, made anew each time it comes on view.
    std::function<QWidget*(AppCoordinator& coordinator, QWidget* parent)> picker;
    // The first-run welcome; `onDone` when the user is done with it.
    std::function<QDialog*(AppCoordinator& coordinator, std::function<void()> onDone, QWidget* parent)>
        firstRunWelcome;
    // The clone form; an error thrown by `onClone` is the form's to show.
    std::function<QDialog*(AppCoordinator& coordinator, CloneAction onClone, QWidget* parent)> clone;
    // The content of the Settings window; themes chosen there go through `appearance`.
    std::function<QWidget*(AppCoordinator& coordinator, AppearanceController& appearance, QWidget* parent)> settings;
    // The repository screen's columns.
    MainViewSlots repository;

    static RootViewScreens standard();
};

}  // namespace nemora
