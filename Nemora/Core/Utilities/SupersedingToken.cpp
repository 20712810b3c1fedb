/*
 * Keeps at most one current token: issuing a new one first cancels the one before it.
 */
#include "Core/Utilities/SupersedingToken.h"

namespace nemora {

base::CancellationToken SupersedingToken::next() {
    cancel();
    base::CancellationToken token;
    current_ = token;
    return token;
}

void SupersedingToken::cancel() {
    if (current_) current_->cancel();
    current_.reset();
}

}  // namespace nemora
