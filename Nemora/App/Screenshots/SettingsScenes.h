#pragma once

#include "App/Screenshots/ScreenshotContext.h"
#include "Features/Settings/SettingsTab.h"

class QWidget;

namespace nemora {

// The settings window on one tab, over sample settings and a sample account.
QWidget* makeSettingsScene(ScreenshotContext& context, SettingsTab tab);
// The first-run welcome on its first step.
QWidget* makeWelcomeScene(ScreenshotContext& context);
// The start screen with a few recent workspaces.
QWidget* makeRepositoryPickerScene(ScreenshotContext& context);

}  // namespace nemora
