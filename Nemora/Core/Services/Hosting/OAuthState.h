#pragma once

#include <QString>

namespace nemora {

// The secret that ties a sign-in callback to the sign-in this process
// started: random, carried out through the authorisation address and required
// back in the callback, so that no web page or local program can complete a
// sign-in of its own choosing.
namespace OAuthState {

// 32 bytes from the system's cryptographic random source, base64url without padding.
QString generate();
// Compares in time independent of where the texts differ.
bool matches(const QString& expected, const QString& received);

}  // namespace OAuthState

}  // namespace nemora
