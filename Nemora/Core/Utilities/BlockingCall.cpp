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

}  // namespace nemora
