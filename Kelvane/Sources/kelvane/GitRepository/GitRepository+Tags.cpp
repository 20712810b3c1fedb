#include <kelvane/GitRepository/GitRepository.h>

#include <kelvane/GitCommand/GitError.h>
#include <kelvane/Extensions/StringExtensions.h>
#include <kelvane/ObjectCache/CacheKey.h>

#include <array>
#include <initializer_list>
#include <string_view>

namespace kelvane {

namespace {


// The contents of a signed tag end with the signature; git takes the last
// line that opens one of these blocks as its start.
std::string_view withoutSignature(std::string_view contents) {
    static constexpr std::array<std::string_view, 4> openers{
        "-----BEGIN PGP SIGNATURE-----", "-----BEGIN PGP MESSAGE-----", "-----BEGIN SIGNED MESSAGE-----",
        "-----BEGIN SSH SIGNATURE-----"};
    std::size_t signatureStart = std::string_view::npos;
    std::size_t lineStart = 0;
    while (lineStart < contents.size()) {
        const std::string_view line = contents.substr(lineStart);
        for (std::string_view opener : openers) {
            if (line.starts_with(opener)) signatureStart = lineStart;
        }
        const std::size_t lineEnd = contents.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) break;
        lineStart = lineEnd + 1;
    }
    return signatureStart == std::string_view::npos ? contents : contents.substr(0, signatureStart);
}

std::string_view trimmingLineBreaks(std::string_view text) {
    while (!text.empty() && (text.front() == '\n' || text.front() == '\r')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

}  // namespace

RefsByCommit GitRepository::getRefs() {
    return refReader_->getRefs();
}

void GitRepository::dropCachedRefs() {
    invalidateHeadRefsAndIndex();
    cache_->remove(CacheKey::stashes());
}

std::unordered_set<std::string> GitRepository::getRemoteTagNames(const std::string& remote,
                                                                const base::CancellationToken& token) {
    // Only ever read in the background: it never asks for credentials, and
    // where the folder names a program it would start, none is known.
    std::optional<GitCommand::Unattended> settings = unattended();
    if (!settings) return {};
    const CommandResult result = backgroundRunner_->run(GitCommand::LsRemoteTags{remote, std::move(settings)}, token);
    if (result.exitCode != 0) {
        if (result.indicatesAuthenticationFailure()) {
            throw GitError::authenticationFailed(remote, result.authenticationFailureReason());
        }
        return {};
    }

    std::unordered_set<std::string> names;
    std::string_view output(result.standardOutput);
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string_view::npos) end = output.size();
        std::string_view line = output.substr(start, end - start);
        start = end + 1;

        // "<object id>\t<ref name>"; both pieces must be there.
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos || tab == 0 || tab + 1 >= line.size()) continue;
        std::string_view name = line.substr(tab + 1);
        if (name.starts_with("refs/tags/")) name.remove_prefix(10);
        // The peeled line of an annotated tag repeats its name.
        if (name.size() >= 3 && name.substr(name.size() - 3) == "^{}") continue;
        names.emplace(name);
    }
    return names;
}

void GitRepository::createTag(const std::string& name, const std::string& ref, const std::optional<std::string>& message) {
    const CommandResult result = commandRunner_->run(GitCommand::CreateTag{name, ref, message});
    if (result.exitCode != 0) throw GitError::tagCreationFailed(name).because(result);
    cache_->remove(CacheKey::refs());
    eventPublisher_->send(GitEvent{GitEvent::TagCreated{name}});
}

void GitRepository::deleteTag(const std::string& name) {
    const CommandResult result = commandRunner_->run(GitCommand::DeleteTag{name});
    if (result.exitCode != 0) throw GitError::tagDeletionFailed(name).because(result);
    cache_->remove(CacheKey::refs());
    eventPublisher_->send(GitEvent{GitEvent::TagDeleted{name}});
}

void GitRepository::deleteRemoteTag(const std::string& name, const std::string& remote) {
    const CommandResult result = backgroundRunner_->run(GitCommand::DeleteRemoteTag{remote, name});
    if (result.exitCode != 0) {
        refuseStall(result, remote);
        if (result.outputContainsAny({"authentication"}) || result.indicatesAuthenticationFailure()) {
            throw GitError::authenticationFailed(remote, result.authenticationFailureReason());
        }
        // Any other refusal is the server's, told in its words.
        if (pushRefused(result)) throw GitError::tagDeletionFailed(name).because(result);
        if (result.outputContainsAny({"denied"})) {
            throw GitError::authenticationFailed(remote, result.authenticationFailureReason());
        }
        throw GitError::tagDeletionFailed(name).because(result);
    }
    cache_->remove(CacheKey::refs());
    eventPublisher_->send(GitEvent{GitEvent::TagDeleted{name}});
}

void GitRepository::pushTag(const std::string& name, const std::string& remote, bool force) {
    const CommandResult result = backgroundRunner_->run(GitCommand::PushTag{remote, name, force});
    if (result.exitCode != 0) {
        refuseStall(result, remote);
        // git lists refused refs only after signing in, so a refusal is the
        // server's (a hook, a protected tag) or the tag's being there already
        // ("already exists", never a fast-forward), and its words say which.
        // The force-push question would push the branch, not the tag.
        if (pushRefused(result)) throw GitError::pushFailed().because(result);
        if (result.outputContainsAny({"authentication", "denied"}) || result.indicatesAuthenticationFailure()) {
            throw GitError::authenticationFailed(remote, result.authenticationFailureReason());
        }
        throw GitError::pushFailed().because(result);
    }
    eventPublisher_->send(GitEvent{GitEvent::TagPushed{name, remote}});
}

void GitRepository::moveTag(const std::string& name, const std::string& target) {
    const CommandResult info = commandRunner_->run(GitCommand::TagInfo{name});
    if (info.exitCode != 0) throw GitError::tagMoveFailed(name).because(info);

    const std::string_view output(info.standardOutput);
    const std::size_t nul = output.find('\0');
    const std::string_view type = output.substr(0, nul);
    if (type.empty()) throw GitError::tagMoveFailed(name);

    const std::string_view contents = nul == std::string_view::npos ? std::string_view() : output.substr(nul + 1);
    // A second record means the name matched only as the folder of other
    // tags (name/...), so the tag itself does not exist.
    if (contents.find('\0') != std::string_view::npos) throw GitError::tagMoveFailed(name);

    std::optional<std::string> message;
    if (type == "tag" && nul != std::string_view::npos) {
        // The old signature covers the old object: carried into the message
        // it would be plain text that no longer verifies.
        message = std::string(trimmingLineBreaks(withoutSignature(contents)));
    }

    const CommandResult moved = commandRunner_->run(GitCommand::MoveTag{name, target, message});
    if (moved.exitCode != 0) throw GitError::tagMoveFailed(name).because(moved);
    cache_->remove(CacheKey::refs());
    eventPublisher_->send(GitEvent{GitEvent::TagMoved{name, target}});
}

std::optional<std::string> GitRepository::getTagObject(const std::string& name) {
    if (looksLikeOption(name)) throw GitError::invalidName(name);
    const CommandResult result = commandRunner_->run(GitCommand::RevParse{"refs/tags/" + name});
    if (result.exitCode != 0) return std::nullopt;
    std::string_view id = trimmingLineBreaks(result.standardOutput);
    if (id.empty()) return std::nullopt;
    return std::string(id);
}

std::optional<std::string> GitRepository::resolveCommit(const std::string& revision) {
    const CommandResult result = commandRunner_->run(GitCommand::RevParse{revision + "^{commit}"});
    if (result.exitCode != 0) return std::nullopt;
    std::string_view id = trimmingLineBreaks(result.standardOutput);
    if (id.empty()) return std::nullopt;
    return std::string(id);
}

void GitRepository::restoreTag(const std::string& name, const std::string& objectId) {
    const CommandResult result = commandRunner_->run(GitCommand::RestoreTag{name, objectId});
    if (result.exitCode != 0) throw GitError::tagCreationFailed(name).because(result);
    cache_->remove(CacheKey::refs());
    eventPublisher_->send(GitEvent{GitEvent::TagCreated{name}});
}

}  // namespace kelvane
