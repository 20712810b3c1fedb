/*
 * Passes the gate to the oldest waiter without clearing isBusy_, so no newcomer slips in between.
 */
#include "Core/Utilities/SerialGate.h"

#include "Core/Utilities/EventLoopResume.h"

namespace nemora {

void SerialGate::release() {
    if (waiters_.empty()) {
        isBusy_ = false;
        return;
    }
    std::coroutine_handle<> next = waiters_.front();
    waiters_.pop_front();
    resumeOnEventLoop(next);
}

}  // namespace nemora
