#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace nemora {

// Keeps at most one About window. show() makes it when there is none and
// otherwise brings the open one to the front; closing it lets the next
// show() make a fresh one.
class AboutWindowPresenter : public QObject {
    Q_OBJECT

public:
    static constexpr int width = 520;
    static constexpr int height = 180;

    static AboutWindowPresenter& shared();

    void show();
    // The open window, null when none is.
    QWidget* window() const { return window_; }

private:
    AboutWindowPresenter();

    QPointer<QWidget> window_;
};

}  // namespace nemora
