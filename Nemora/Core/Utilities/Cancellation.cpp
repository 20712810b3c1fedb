#include "Core/Utilities/Cancellation.h"

// The HTTP client's CancellationError, reached through a header only it has.
#include "Service/LinkedCancellation.h"

#include <QUnhandledException>

namespace nemora {

bool isCancellation(const std::exception_ptr& error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return true;
    } catch (const wirehaul::CancellationError&) {
        return true;
    } catch (const QUnhandledException& wrapped) {
        return isCancellation(wrapped.exception());
    } catch (...) {
        return false;
    }
}

}  // namespace nemora
