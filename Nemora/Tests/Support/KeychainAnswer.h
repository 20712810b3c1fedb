#pragma once

// A new auth manager asks the keyring for the stored sign-in off the GUI
// thread; tests that need that answer in before they go on wait for it.

#include "Core/Services/Hosting/GitHubAuthManager.h"
#include "Support/TaskWait.h"

#include <QSignalSpy>

namespace nemora::testing {

// Call right after making `manager`, before events run: true once the
// keyring's first answer (a sign-in, none, or no answer) reached it.
inline bool waitForKeychainAnswer(GitHubAuthManager& manager) {
    QSignalSpy answered(&manager, &GitHubAuthManager::keychainStatusChanged);
    return processEventsUntil([&] { return answered.count() > 0; });
}

}  // namespace nemora::testing
