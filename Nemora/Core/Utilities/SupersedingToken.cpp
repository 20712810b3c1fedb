#include "Core/Utilities/SupersedingToken.h"

namespace nemora {

CancellationToken SupersedingToken::next() {
    cancel();
    CancellationToken token;
    current_ = token;
    return token;
}

void SupersedingToken::cancel() {
    if (current_) current_->cancel();
    current_.reset();
}

}  // namespace nemora
