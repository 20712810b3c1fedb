#include "Core/Utilities/BlockingCall.h"

namespace nemora {

QThreadPool& blockingCallPool() {
    // Most calls wait on a git process or the network, not on the CPU.
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool();
        created->setMaxThreadCount(16);
        created->setExpiryTimeout(30000);
        return created;
    }();
    return *pool;
}

QThreadPool& remoteCallPool() {
    // Each run ends after the engine's stall bound or with its session, so
    // the workers a silent remote holds stay few.
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool();
        created->setMaxThreadCount(16);
        created->setExpiryTimeout(30000);
        return created;
    }();
    return *pool;
}

}  // namespace nemora
