#include "App/Screenshots/ScreenshotCatalog.h"

#include "App/Shell/AboutWindowPresenter.h"
#include "App/Shell/MainWindow.h"

namespace nemora {

// A new screen adds one line here: its file name and how to bring it on view.
const std::vector<ScreenshotScene>& screenshotCatalog() {
    static const std::vector<ScreenshotScene> scenes{
        {QStringLiteral("main-window"), [](ScreenshotContext& context) -> QWidget* { return &context.window; }},
        {QStringLiteral("about"),
         [](ScreenshotContext&) -> QWidget* {
             AboutWindowPresenter::shared().show();
             return AboutWindowPresenter::shared().window();
         }},
    };
    return scenes;
}

}  // namespace nemora
