#pragma once

namespace nemora {

// What an operation on the remote does to a branch or tag there.
enum class RemoteRefAction { push, delete_ };

}  // namespace nemora
