#pragma once

#include "Tools/Screenshots/ScreenshotContext.h"
#include "Features/Settings/SettingsTab.h"

class QWidget;

namespace nemora {

// The application's Settings window, opened from the File menu, on one tab.
QWidget* makeSettingsScene(ScreenshotContext& context, SettingsTab tab);
// The application's first-run welcome on its first step.
QWidget* makeWelcomeScene(ScreenshotContext& context);
// The same on its sign-in step.
QWidget* makeSignInScene(ScreenshotContext& context);
// The start screen with a few recent workspaces.
QWidget* makeRepositoryPickerScene(ScreenshotContext& context);

}  // namespace nemora
