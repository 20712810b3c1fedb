#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace nemora {

// Keeps at most one Settings window: show() makes it when there is none
// and otherwise brings the open one forward (which takes a tab requested
// since it opened). Escape and Ctrl+W close it. Its content comes from
// `makeContent`, made anew for each new window.
class SettingsWindowPresenter : public QObject {
    Q_OBJECT

public:
    static constexpr int width = 800;
    static constexpr int height = 520;

    explicit SettingsWindowPresenter(std::function<QWidget*(QWidget* parent)> makeContent, QObject* parent = nullptr);
    ~SettingsWindowPresenter() override;

    void show();
    // The open window, null when none is.
    QWidget* window() const { return window_; }

private:
    std::function<QWidget*(QWidget*)> makeContent_;
    QPointer<QWidget> window_;
};

}  // namespace nemora
