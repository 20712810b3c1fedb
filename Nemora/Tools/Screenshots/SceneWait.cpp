/*
 * Runs the Qt event loop until a condition holds or a bound passes. until() does the waiting and
 * require() turns its false into an exception. settle() waits on a flag set by a timer, which
 * PaintWatch starts afresh at each paint in the window.
 */
#include "Tools/Screenshots/SceneWait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <stdexcept>

namespace nemora {

namespace {

// Restarts `quiet` whenever a widget of `window` paints or asks to.
class PaintWatch final : public QObject {
public:
    PaintWatch(QWidget& window, QTimer& quiet) : window_(&window), quiet_(quiet) {
        // Installed on the application, the filter sees the events of all widgets in this thread,
        // children of the window included.
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~PaintWatch() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && window_ && widget->window() == window_) quiet_.start();
        }
        return false;
    }

private:
    QPointer<QWidget> window_;
    QTimer& quiet_;
};

}  // namespace

bool SceneWait::until(const std::function<bool()>& done, std::chrono::milliseconds bound) {
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(bound);
    // The condition is asked before the deadline, so one met in the last round still counts.
    while (!done()) {
        if (!deadline.isActive()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void SceneWait::require(const std::function<bool()>& done, const QString& what, std::chrono::milliseconds bound) {
    if (!until(done, bound)) {
        throw std::runtime_error(QStringLiteral("%1 did not happen within %2 s")
                                     .arg(what)
                                     .arg(static_cast<double>(bound.count()) / 1000)
                                     .toStdString());
    }
}

bool SceneWait::settle(QWidget& widget, std::chrono::milliseconds bound) {
    QTimer quiet;
    quiet.setSingleShot(true);
    bool still = false;
    QObject::connect(&quiet, &QTimer::timeout, [&still] { still = true; });
    const PaintWatch watch(*widget.window(), quiet);
    // Started without waiting for a paint, so a window that is already still returns after one
    // stillPeriod. `watch` is declared after `quiet` and so goes first, while its reference is
    // good.
    quiet.start(stillPeriod);
    return until([&still] { return still; }, bound);
}

}  // namespace nemora
