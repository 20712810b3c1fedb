/*
 * Passes credentials to git by building a typed command, validating it and running it through the
 * shared runner. The runner reports a git failure as an exit code, which is turned into an
 * exception here.
 */
#include "Core/Services/GitHub/GitCredentialCommandStore.h"

#include "GitCommand/CommandRunner.h"
#include "GitCommand/GitError.h"

#include <QDir>

namespace nemora {

GitCredentialCommandStore::GitCredentialCommandStore(std::shared_ptr<kelvane::GitCommandable> runner)
    : runner_(std::move(runner)) {}

std::shared_ptr<GitCredentialCommandStore> GitCredentialCommandStore::makeDefault() {
    return std::make_shared<GitCredentialCommandStore>(
        std::make_shared<kelvane::CommandRunner>(QDir::homePath().toStdString()));
}

void GitCredentialCommandStore::storeCredential(const std::string& host, const std::string& username,
                                                const std::string& password) {
    const kelvane::GitCommand command{kelvane::GitCommand::CredentialApprove{host, username, password}};
    // Refused before anything reaches git when a value would forge extra lines.
    command.validate();
    // Only the host goes into the error, so neither the username nor the password can end up in
    // its message.
    if (runner_->run(command).exitCode != 0) throw kelvane::GitError::credentialStoreFailed(host);
}

void GitCredentialCommandStore::eraseCredential(const std::string& host, const std::string& username) {
    const kelvane::GitCommand command{kelvane::GitCommand::CredentialErase{host, username}};
    // Validation has to come before the run, as in storeCredential.
    command.validate();
    if (runner_->run(command).exitCode != 0) throw kelvane::GitError::credentialEraseFailed(host);
}

}  // namespace nemora
