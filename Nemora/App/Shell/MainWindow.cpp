#include "App/Shell/MainWindow.h"

#include "App/Shell/NemoraApp.h"

#include <QDir>

namespace nemora {

MainWindow::MainWindow(std::optional<QString> repositoryPath, QWidget* parent)
    : QMainWindow(parent), repositoryPath_(std::move(repositoryPath)) {
    QString title = NemoraApp::appName();
    if (repositoryPath_) title += QStringLiteral(" — ") + QDir(*repositoryPath_).dirName();
    setWindowTitle(title);
    resize(defaultWidth, defaultHeight);
}

}  // namespace nemora
