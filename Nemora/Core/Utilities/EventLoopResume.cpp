/*
 * Queues the resume as an event, so the coroutine continues from the event loop and not within
 * this call.
 */
#include "Core/Utilities/EventLoopResume.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace nemora {

void resumeOnEventLoop(std::coroutine_handle<> coroutine) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [coroutine] { coroutine.resume(); }, Qt::QueuedConnection);
}

}  // namespace nemora
