#include "App/Shell/AboutWindowPresenter.h"

#include "App/Shell/AboutNemoraView.h"
#include "App/Shell/NemoraApp.h"
#include "Core/Services/SoftwareUpdate/CurrentAppVersion.h"

#include <QApplication>
#include <QScreen>

namespace nemora {

AboutWindowPresenter& AboutWindowPresenter::shared() {
    // Parented to the application so it goes with it, on the GUI thread.
    static AboutWindowPresenter* presenter = new AboutWindowPresenter();
    return *presenter;
}

AboutWindowPresenter::AboutWindowPresenter() : QObject(QCoreApplication::instance()) {}

void AboutWindowPresenter::show() {
    // A closed window waits for its deletion hidden; it is done with.
    if (window_ && !window_->isVisible()) window_.clear();
    if (!window_) {
        auto* window = new AboutNemoraView(CurrentAppVersion::bundle().version);
        window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
        window->setWindowTitle(QStringLiteral("About ") + NemoraApp::appName());
        window->setFixedSize(width, height);
        // Closing ends this window; the next show() builds a new one.
        window->setAttribute(Qt::WA_DeleteOnClose);
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            window->move(screen->availableGeometry().center() - window->rect().center());
        }
        window_ = window;
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

}  // namespace nemora
