#pragma once

class QWidget;

namespace nemora {

struct ScreenshotContext;

// The commit detail pane showing the newest commit of the repository being
// photographed that changed more than one file, one row selected.
QWidget* makeCommitDetailScene(ScreenshotContext& context);

}  // namespace nemora
