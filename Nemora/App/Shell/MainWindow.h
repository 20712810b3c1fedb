#pragma once

#include <QMainWindow>
#include <QString>

#include <optional>

namespace nemora {

// The application's main window; empty until the screens arrive. Titled with
// the application name, followed by the open repository's folder name.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(std::optional<QString> repositoryPath = std::nullopt, QWidget* parent = nullptr);

    const std::optional<QString>& repositoryPath() const { return repositoryPath_; }

    // The size a new window opens with.
    static constexpr int defaultWidth = 1200;
    static constexpr int defaultHeight = 800;

private:
    std::optional<QString> repositoryPath_;
};

}  // namespace nemora
