#pragma once

#include "App/Shell/AppearanceController.h"
#include "Core/Services/Settings/AppSettings.h"
#include "DesignSystem/ShortcutHintMonitor.h"

#include <QString>

#include <chrono>
#include <memory>

namespace nemora {

class AppCoordinator;
class AppEnvironment;
class MainWindow;
class SettingsWindowPresenter;

// What a process showing the application builds once, in this order: the
// shortcut hint monitor, the settings, the services and the coordinator, the
// view environment both windows share, the appearance, the Settings window
// and the main window. Closing goes the other way, while the event loop can
// still end the work the sessions have in flight.
class ApplicationShell {
public:
    // `live` is off for pictures of the screens: the appearance then does not
    // follow the desktop, and showing the window starts nothing.
    explicit ApplicationShell(const QString& callbackScheme, bool live = true);
    ~ApplicationShell();

    ApplicationShell(const ApplicationShell&) = delete;
    ApplicationShell& operator=(const ApplicationShell&) = delete;

    AppSettings& settings() { return settings_; }
    AppearanceController& appearance() { return appearance_; }
    AppCoordinator& coordinator() { return *coordinator_; }
    MainWindow& window() { return *window_; }

    // How long closing waits for the git runs the sessions started: their
    // background runs are ended, and one the user started may be waiting on
    // a silent remote.
    static constexpr std::chrono::milliseconds settleBound{2000};

    // The window, then the coordinator and its sessions; nothing once closed.
    // False when work was still running at the bound.
    bool close();

    // Lets the work the closed sessions still had in flight end (each await
    // then sees its cancellation), for at most `bound`; false when some still
    // runs then.
    static bool settle(std::chrono::milliseconds bound = settleBound);

private:
    ShortcutHintMonitor hintMonitor_;
    AppSettings settings_;
    std::shared_ptr<AppEnvironment> environment_;
    std::unique_ptr<AppCoordinator> coordinator_;
    AppearanceController appearance_;
    std::unique_ptr<SettingsWindowPresenter> settingsWindow_;
    std::unique_ptr<MainWindow> window_;
};

}  // namespace nemora
