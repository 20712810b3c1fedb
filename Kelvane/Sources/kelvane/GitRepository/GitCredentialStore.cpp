#include <kelvane/GitRepository/GitCredentialStore.h>

#include <kelvane/GitCommand/CommandRunner.h>
#include <kelvane/GitCommand/GitError.h>


namespace kelvane {

// The root folder: no repository above it whose configuration (a credential
// helper of its own, say) git would read, as a shared temporary folder or a
// home folder kept under version control could hold.
GitCredentialStore::GitCredentialStore() : GitCredentialStore(std::make_shared<CommandRunner>("/")) {}

GitCredentialStore::GitCredentialStore(std::shared_ptr<GitCommandable> runner) : runner_(std::move(runner)) {}

void GitCredentialStore::storeCredential(const std::string& host, const std::string& username,
                                         const std::string& password) {
    const GitCommand command{GitCommand::CredentialApprove{host, username, password}};
    // Refused here as well as in the runner, whatever runner is in use.
    command.validate();
    std::lock_guard lock(mutex_);
    if (const CommandResult result = runner_->run(command); result.exitCode != 0) {
        throw GitError::credentialStoreFailed(host).because(result);
    }
}

void GitCredentialStore::eraseCredential(const std::string& host, const std::string& username) {
    const GitCommand command{GitCommand::CredentialErase{host, username}};
    command.validate();
    std::lock_guard lock(mutex_);
    // A failed erase leaves the secret stored; the caller must know.
    if (const CommandResult result = runner_->run(command); result.exitCode != 0) {
        throw GitError::credentialEraseFailed(host).because(result);
    }
}

}  // namespace kelvane
