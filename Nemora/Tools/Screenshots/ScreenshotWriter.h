#pragma once

#include "Tools/Screenshots/ScreenshotScene.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace nemora {

// Photographs scenes into a folder as "<name>.png".
class ScreenshotWriter {
public:
    explicit ScreenshotWriter(QString folder) : folder_(std::move(folder)) {}

    // Writes every scene; returns one message per scene that did not render
    // (no widget, an empty picture, a failure to prepare, a line table that
    // drew a row's number but none of its text) or was not written.
    QStringList write(const std::vector<ScreenshotScene>& scenes, ScreenshotContext& context) const;

private:
    QString folder_;
};

}  // namespace nemora
