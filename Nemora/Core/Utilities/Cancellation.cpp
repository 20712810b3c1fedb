/*
 * Rethrows a stored exception to sort it by type, unwrapping QUnhandledException recursively until
 * a cancellation, another type or an empty pointer decides.
 */
#include "Core/Utilities/Cancellation.h"

#include <QUnhandledException>

namespace nemora {

bool isCancellation(const std::exception_ptr& error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const base::CancellationError&) {
        return true;
    } catch (const QUnhandledException& wrapped) {
        return isCancellation(wrapped.exception());
    } catch (...) {
        return false;
    }
}

}  // namespace nemora
