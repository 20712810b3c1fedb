#pragma once

#include "Tools/Screenshots/ScreenshotContext.h"

#include <QString>

#include <functional>

class QWidget;

namespace nemora {

// One screen to photograph: `name` becomes "<name>.png"; `prepare` brings
// the screen on view and returns the widget to grab (null when it cannot);
// `finish`, when set, takes it off view after the picture (a question the
// main window asked, which would stay open over the later scenes).
struct ScreenshotScene {
    QString name;
    std::function<QWidget*(ScreenshotContext&)> prepare;
    std::function<void(ScreenshotContext&)> finish = {};
};

}  // namespace nemora
