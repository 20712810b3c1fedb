#include "Core/Utilities/BlockingCall.h"

namespace nemora {

namespace {

// Most calls wait on a git process or the network, not on the CPU.
QThreadPool* makeWaitingPool() {
    auto* created = new QThreadPool();
    created->setMaxThreadCount(16);
    created->setExpiryTimeout(30000);
    return created;
}

}  // namespace

QThreadPool& blockingCallPool() {
    static QThreadPool* pool = makeWaitingPool();
    return *pool;
}

QThreadPool& remoteCallPool() {
    // Apart from local work, so that a silent remote never holds it up; each
    // run ends after the engine's stall bound or with its session.
    static QThreadPool* pool = makeWaitingPool();
    return *pool;
}

}  // namespace nemora
