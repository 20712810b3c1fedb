#pragma once

#include <QString>

#include <optional>

namespace nemora {

class MainWindow;

// What a screen needs to put itself on view for a screenshot.
struct ScreenshotContext {
    MainWindow& window;
    std::optional<QString> repositoryPath;
};

}  // namespace nemora
