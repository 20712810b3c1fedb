/*
 * Filters the whole application's events until one paint lands in the watched window, then removes
 * itself and signals. If the window is destroyed first, window_ turns null and nothing is emitted.
 */
#include "App/Shell/FirstPaintNotifier.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace nemora {

FirstPaintNotifier::FirstPaintNotifier(QWidget* window, QObject* parent) : QObject(parent), window_(window) {
    QCoreApplication::instance()->installEventFilter(this);
}

bool FirstPaintNotifier::eventFilter(QObject* watched, QEvent* event) {
    if (!seen_ && event->type() == QEvent::Paint && window_) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == window_) {
            seen_ = true;
            QCoreApplication::instance()->removeEventFilter(this);
            // The filter runs before the widget handles its paint event, so the signal waits for
            // the event loop.
            QTimer::singleShot(0, this, &FirstPaintNotifier::firstPainted);
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace nemora
