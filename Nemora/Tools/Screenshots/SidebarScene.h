#pragma once

class QWidget;

namespace nemora {

struct ScreenshotContext;

// The sidebar over the repository being photographed, beside two more
// remembered workspaces, with one prefix group open.
QWidget* makeSidebarScene(ScreenshotContext& context);

}  // namespace nemora
