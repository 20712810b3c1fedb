#pragma once

#include "Tools/Screenshots/ScreenshotContext.h"

#include <QString>

#include <functional>

class QWidget;

namespace nemora {

// One screen to photograph: `name` becomes "<name>.png"; `prepare` brings
// the screen on view and returns the widget to grab (null when it cannot).
struct ScreenshotScene {
    QString name;
    std::function<QWidget*(ScreenshotContext&)> prepare;
};

}  // namespace nemora
