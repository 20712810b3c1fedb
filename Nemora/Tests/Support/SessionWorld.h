#pragma once

// A repository session over the scripted engine in an empty folder, on the
// manual clock, with the recording reporters. A test's world extends it with
// the models and views it drives and scripts `fake`.
//
//   struct World : nemora::testing::SessionWorld {
//       DiffViewModel model{session};
//   };

#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySession.h"
#include "Support/FakeGitRepository.h"
#include "Support/SessionReporters.h"

#include <QTemporaryDir>

#include <filesystem>
#include <memory>

namespace nemora::testing {

struct SessionWorld : SessionReporters {
    using Protocol = kelvane::GitRepositoryProtocol;

    // `onNeedsAuth` is called whenever an action needs the user to sign in.
    explicit SessionWorld(RepositorySession::SignInHandler onNeedsAuth = {})
        : session(std::make_unique<RepositoryContext>(fake, path, auth, crashes, clock), alerts, analytics, crashes,
                  std::move(onNeedsAuth), clock) {}
    ~SessionWorld() { session.shutdown(); }

    RepositoryContext& context() const { return session.context(); }

    QTemporaryDir folder;
    std::filesystem::path path = folder.path().toStdString();
    std::shared_ptr<FakeGitRepository> fake = std::make_shared<FakeGitRepository>(path);
    RepositorySession session;
};

}  // namespace nemora::testing
