#pragma once

#include "Tools/Screenshots/ScreenshotContext.h"
#include "Features/Settings/SettingsTab.h"

class QWidget;

namespace nemora {

// The settings window on one tab, over sample settings and a sample account.
QWidget* makeSettingsScene(ScreenshotContext& context, SettingsTab tab);
// The first-run welcome on its first step.
QWidget* makeWelcomeScene(ScreenshotContext& context);
// The first-run welcome on its sign-in step.
QWidget* makeSignInScene(ScreenshotContext& context);
// The Settings window on the Appearance tab, made light, after the
// application turned dark: it leaves the application dark.
QWidget* makeDarkSettingsScene(ScreenshotContext& context);
// The start screen with a few recent workspaces.
QWidget* makeRepositoryPickerScene(ScreenshotContext& context);

}  // namespace nemora
