#include <kelvane/GitRepository/GitRepository.h>

#include <kelvane/Extensions/StringExtensions.h>
#include <kelvane/GitCommand/GitError.h>
#include <kelvane/GitRepository/BackgroundThreads.h>
#include <kelvane/GitRepository/RepositoryOwnPrograms.h>
#include <kelvane/ObjectCache/CacheKey.h>

#include <cstdlib>
#include <exception>
#include <initializer_list>
#include <string_view>
#include <thread>

#include <unistd.h>

namespace kelvane {

namespace {

std::string remoteOrOrigin(const std::optional<std::string>& remote) { return remote.value_or("origin"); }

}  // namespace

void GitRepository::refuseStall(const CommandResult& result, const std::string& remote) {
    if (result.indicatesStall()) throw GitError::remoteStalled(remote).because(result);
}

void GitRepository::push(const std::optional<std::string>& remote, const std::optional<std::string>& branch,
                         bool setUpstream, bool force, const base::CancellationToken& token) {
    const GitCommand command = GitCommand::Push{remote, branch, setUpstream, force};
    // A refused name fails before anything is announced.
    command.validate();
    eventPublisher_->send(GitEvent{GitEvent::StartPushing{remoteOrOrigin(remote), branch}});
    const CommandResult result = backgroundRunner_->run(command, token);
    if (result.exitCode != 0) {
        refuseStall(result, remoteOrOrigin(remote));
        // Only a remote that moved on is answered with a force push; any other
        // refusal is the server's to explain, in its own words.
        if (pushRefusedAsBehind(result)) throw GitError::pushRejected(result.standardError);
        if (pushRefused(result)) throw GitError::pushFailed().because(result);
        if (result.outputContainsAny({"no upstream", "set-upstream"})) {
            throw GitError::noUpstream().because(result);
        }
        // "Authentication failed" and "could not read Username": git had no
        // credentials to give, which the application answers with sign-in.
        const std::string output = result.standardError + result.standardOutput;
        if (containsCaseInsensitive(output, "authentication") || result.indicatesAuthenticationFailure() ||
            result.outputContainsAny({"denied"})) {
            throw GitError::authenticationFailed(remoteOrOrigin(remote), result.authenticationFailureReason());
        }
        throw GitError::pushFailed().because(result);
    }
    cache_->remove(CacheKey::refs());
    eventPublisher_->send(GitEvent{GitEvent::Pushed{remoteOrOrigin(remote), branch}});
}

bool GitRepository::pushRefusedAsBehind(const CommandResult& result) {
    // git's status lines for refused refs start with " ! "; what a hook
    // prints comes after "remote: " and cannot pose as one.
    bool sawRefusal = false;
    std::string_view rest(result.standardError);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
        if (!line.starts_with(" ! ")) continue;
        sawRefusal = true;
        const bool behind = line.starts_with(" ! [rejected]") &&
                            (line.ends_with("(fetch first)") || line.ends_with("(non-fast-forward)"));
        if (!behind) return false;
    }
    return sawRefusal;
}

bool GitRepository::pushRefused(const CommandResult& result) {
    return result.outputContainsAny({"failed to push", "rejected"});
}

void GitRepository::deleteRemoteBranch(const std::string& name, const std::optional<std::string>& expectedCommit) {
    std::string remote = "origin";
    std::string branch = name;
    // "origin/feature/x" is the branch feature/x on origin.
    const std::size_t slash = name.find('/');
    if (slash != std::string::npos && slash > 0 && slash + 1 < name.size()) {
        remote = name.substr(0, slash);
        branch = name.substr(slash + 1);
    }

    const GitCommand command = GitCommand::DeleteRemoteBranch{remote, branch, expectedCommit};
    command.validate();
    eventPublisher_->send(GitEvent{GitEvent::StartDeletingRemoteBranch{name}});
    const CommandResult result = backgroundRunner_->run(command);
    if (result.exitCode != 0) {
        refuseStall(result, remote);
        if (result.indicatesAuthenticationFailure() || result.outputContainsAny({"authentication"})) {
            throw GitError::authenticationFailed(remote, result.authenticationFailureReason());
        }
        // Any other refusal ("deletion of the current branch prohibited", a
        // hook's) is the server's, told in its words.
        if (pushRefused(result)) throw GitError::deleteRemoteBranchFailed(name).because(result);
        if (result.outputContainsAny({"denied"})) {
            throw GitError::authenticationFailed(remote, result.authenticationFailureReason());
        }
        throw GitError::deleteRemoteBranchFailed(name).because(result);
    }
    cache_->remove(CacheKey::refs());
    eventPublisher_->send(GitEvent{GitEvent::BranchDeleted{name}});
}

void GitRepository::fetch(const std::optional<std::string>& remote, bool prune, const base::CancellationToken& token) {
    runFetch(GitCommand::Fetch{remote, prune, std::nullopt}, token);
}

void GitRepository::fetchUnattended(const std::optional<std::string>& remote, bool prune,
                                    const base::CancellationToken& token) {
    // Skipped, not failed: nothing is wrong until the user fetches.
    std::optional<GitCommand::Unattended> settings = unattended();
    if (!settings) return;
    runFetch(GitCommand::Fetch{remote, prune, std::move(settings)}, token);
}

std::optional<GitCommand::Unattended> GitRepository::unattended() {
    auto variable = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (!value) return std::nullopt;
        return std::string(value);
    };
    // Settings git cannot list, or a hooks folder it cannot name, are taken
    // as naming a program: such a run could not be told safe.
    const CommandResult listing = commandRunner_->run(GitCommand::ConfigListing{});
    if (listing.exitCode != 0) return std::nullopt;
    const auto settings = RepositoryOwnPrograms::parse(listing.standardOutput);
    if (!settings || RepositoryOwnPrograms::namedProgram(*settings)) return std::nullopt;
    // A fetch that moves refs runs this hook; none other of the folder's.
    if (!RepositoryOwnPrograms::hooksChosenByUser(*settings)) {
        const CommandResult hook = commandRunner_->run(GitCommand::GitPath{"hooks/reference-transaction"});
        if (hook.exitCode != 0) return std::nullopt;
        std::string text = hook.standardOutput;
        while (!text.empty() && text.back() == '\n') text.pop_back();
        const std::filesystem::path path = url_ / text;
        std::error_code error;
        if (std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0) return std::nullopt;
    }
    return GitCommand::Unattended{GitCommand::unattendedSshCommand(
        variable("GIT_SSH_COMMAND"), RepositoryOwnPrograms::sshCommand(*settings), variable("GIT_SSH"))};
}

void GitRepository::runFetch(const GitCommand& command, const base::CancellationToken& token) {
    const std::optional<std::string>& remote = command.as<GitCommand::Fetch>()->remote;
    command.validate();
    eventPublisher_->send(GitEvent{GitEvent::StartFetching{remoteOrOrigin(remote)}});
    const CommandResult result = backgroundRunner_->run(command, token);
    if (result.exitCode != 0) {
        refuseStall(result, remoteOrOrigin(remote));
        if (result.indicatesAuthenticationFailure()) {
            throw GitError::authenticationFailed(remoteOrOrigin(remote), result.authenticationFailureReason());
        }
        throw GitError::fetchFailed().because(result);
    }
    cache_->remove(CacheKey::refs());
    eventPublisher_->send(GitEvent{GitEvent::Fetched{remoteOrOrigin(remote)}});
}

void GitRepository::pull(const std::optional<std::string>& remote, const std::optional<std::string>& branch,
                         const base::CancellationToken& token) {
    const GitCommand command = GitCommand::Pull{remote, branch};
    command.validate();
    eventPublisher_->send(GitEvent{GitEvent::StartPulling{remoteOrOrigin(remote)}});
    // The network part runs without the repository's write lock, so staging
    // and committing beside a silent remote need not wait for it; only the
    // merge or rebase of what came is held under the lock.
    const std::optional<GitCommand> integration = fetchForPull(remote, branch, token);
    const CommandResult result = backgroundRunner_->run(integration.value_or(command), token);
    if (result.exitCode != 0) {
        if (result.indicatesConflict()) {
            // The merge stays in progress and HEAD, refs and the index moved.
            invalidateHeadRefsAndIndex();
            throw GitError::pullConflict().because(result);
        }
        throwPullFailure(result, remote);
    }
    invalidateHeadRefsCommitsAndIndex();
    eventPublisher_->send(GitEvent{GitEvent::Pulled{remoteOrOrigin(remote)}});
}

std::optional<GitCommand> GitRepository::fetchForPull(const std::optional<std::string>& remote,
                                                      const std::optional<std::string>& branch,
                                                      const base::CancellationToken& token) {
    // A named remote or branch is pulled by git in one run, as asked.
    if (remote || branch) return std::nullopt;
    const CommandResult fetched = backgroundRunner_->run(GitCommand::Fetch{std::nullopt, false, std::nullopt}, token);
    if (fetched.exitCode != 0) throwPullFailure(fetched, remote);
    // The current branch's upstream as the fetch left it, pulled from this
    // repository itself: git's own pull settings (rebase, fast-forward only,
    // the refusal of divergent branches) apply as they would have. Without an
    // upstream git's one-run pull says why.
    const CommandResult upstream = commandRunner_->run(GitCommand::UpstreamRefName{}, token);
    const std::string name = trimmed(upstream.standardOutput);
    if (upstream.exitCode != 0 || name.empty() || looksLikeOption(name)) return std::nullopt;
    return GitCommand(GitCommand::Pull{std::string("."), name});
}

void GitRepository::throwPullFailure(const CommandResult& result, const std::optional<std::string>& remote) {
    refuseStall(result, remoteOrOrigin(remote));
    if (result.indicatesPullReject()) throw GitError::pullRejected(result.standardError);
    if (result.indicatesAuthenticationFailure()) {
        throw GitError::authenticationFailed(remoteOrOrigin(remote), result.authenticationFailureReason());
    }
    throw GitError::pullFailed().because(result);
}

void GitRepository::addRemote(const std::string& name, const std::string& url, const std::filesystem::path&) {
    const CommandResult result = commandRunner_->run(GitCommand::AddRemote{name, url});
    if (result.exitCode != 0) {
        std::string reason = trimmed(result.standardError);
        if (reason.empty()) reason = "Failed to add remote";
        throw GitError::remoteAddFailed(reason);
    }
    cache_->remove(CacheKey::refs());
    eventPublisher_->send(GitEvent{GitEvent::RemoteAdded{name}});
}

AsyncStream<CloneProgress> GitRepository::clone(const std::string& url, const std::filesystem::path& to,
                                                const base::CancellationToken& token, CommandRunner::GitLookup lookup) {
    auto [stream, continuation] = AsyncStream<CloneProgress>::makeStream();
    // Absolute, since git resolves the destination inside the parent folder it runs in.
    const std::filesystem::path destination = std::filesystem::absolute(to).lexically_normal();
    std::filesystem::path parent = destination.parent_path();
    if (destination.filename().empty()) parent = parent.parent_path();

    // Runs to the end even when nobody reads (the values are buffered), until
    // cancelled; the process joins the thread before it exits.
    BackgroundThreads::shared().start(
        token, [url, destination, parent, lookup = std::move(lookup), continuation = continuation](
                   const base::CancellationToken& cancel) {
            try {
                CommandRunner runner(parent, lookup);
                const CommandResult result =
                    runner.run(GitCommand::Clone{url, destination.string()}, cancel, [&](const std::string& line) {
                        if (auto progress = CloneProgress::parse(line)) continuation.yield(std::move(*progress));
                    });
                if (result.exitCode != 0) {
                    std::string message = trimmed(result.standardError);
                    if (message.empty()) message = "Clone failed";
                    continuation.finish(std::make_exception_ptr(GitError::cloneFailed(message)));
                    return;
                }
                continuation.finish();
            } catch (...) {
                continuation.finish(std::current_exception());
            }
        });
    return std::move(stream);
}

std::optional<std::string> GitRepository::repoName(const std::string& from) {
    std::string_view text(from);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (text.size() >= 4 && text.substr(text.size() - 4) == ".git") text.remove_suffix(4);

    if (auto pieces = splitDroppingEmpty(text, '/'); !pieces.empty()) return std::string(pieces.back());
    if (auto pieces = splitDroppingEmpty(text, ':'); !pieces.empty()) return std::string(pieces.back());
    return std::nullopt;
}

}  // namespace kelvane
