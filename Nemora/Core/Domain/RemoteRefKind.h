#pragma once

namespace nemora {

// The kind of ref an operation on the remote is about.
enum class RemoteRefKind { branch, tag };

}  // namespace nemora
