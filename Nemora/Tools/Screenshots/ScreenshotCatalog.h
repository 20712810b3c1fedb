#pragma once

#include "Tools/Screenshots/ScreenshotScene.h"

#include <vector>

namespace nemora {

// Every screen the application has, in the order they are photographed.
const std::vector<ScreenshotScene>& screenshotCatalog();

}  // namespace nemora
