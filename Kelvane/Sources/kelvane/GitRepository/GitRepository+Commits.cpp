#include <kelvane/GitRepository/GitRepository.h>

#include <kelvane/Extensions/StringExtensions.h>
#include <kelvane/GitCommand/CommitRecordReader.h>
#include <kelvane/GitCommand/GitError.h>
#include <kelvane/ObjectCache/CacheKey.h>
#include <kelvane/WorkingTree/NameStatusReader.h>

namespace kelvane {

std::optional<Commit> GitRepository::getCommit(const std::string& revision) {
    // A commit named by its full hash never changes, so looking at it again
    // (the detail pane going back to it) runs no git.
    const bool byHash = isValidSHA(revision);
    if (byHash) {
        if (auto cached = cache_->get<Commit>(CacheKey::commit(revision))) return *cached;
    }
    CommandResult result = commandRunner_->run(GitCommand::ShowCommit{revision});
    if (result.exitCode != 0) throw GitError::commitNotFound().because(result);
    // One record; the body keeps all its lines.
    std::vector<Commit> commits = CommitRecordReader::readAll(result.standardOutput, CommitRecordReader::Body::whole);
    if (commits.size() != 1) throw GitError::commitNotFound().because(result);
    if (byHash && commits[0].id == revision) cache_->set(CacheKey::commit(revision), commits[0]);
    return std::move(commits[0]);
}

std::vector<Commit> GitRepository::getAllCommits(std::int64_t limit, const std::vector<std::string>& additionalRefs) {
    return commandRunner_->allCommits(limit, additionalRefs);
}

std::optional<std::string> GitRepository::getHEAD() {
    return refReader_->getHEAD();
}

std::optional<std::string> GitRepository::getHEADBranch() {
    return refReader_->getHEADBranch();
}

CommittedFiles GitRepository::getCommittedFiles(const std::string& commitId) {
    // Read while git writes: on a commit of many files the parse then ends
    // about when git does.
    NameStatusReader reader;
    CommandResult result =
        commandRunner_->runStreamingOutput(GitCommand::ShowCommitFiles{commitId}, base::CancellationToken::none(),
                                           [&reader](std::string_view piece) { reader.add(piece); });
    if (result.exitCode != 0) throw GitError::getCommittedFilesFailed().because(result);
    return reader.finish();
}

CommittedFiles GitRepository::getStashedFiles(const std::string& stashRef) {
    NameStatusReader reader;
    CommandResult result =
        commandRunner_->runStreamingOutput(GitCommand::StashShow{stashRef}, base::CancellationToken::none(),
                                           [&reader](std::string_view piece) { reader.add(piece); });
    if (result.exitCode != 0) throw GitError::diffFailed().because(result);
    return reader.finish();
}

void GitRepository::commit(const std::string& message) {
    if (trimmed(message).empty()) throw GitError::emptyCommitMessage();

    // The message goes to git as the user wrote it; git does its own cleanup.
    CommandResult result = commandRunner_->run(GitCommand::Commit{message, std::nullopt});
    if (result.exitCode != 0) {
        if (result.outputContainsAny({"nothing to commit", "no changes added to commit"})) {
            throw GitError::nothingToCommit();
        }
        throw GitError::commitFailed().because(result);
    }

    invalidateHeadRefsAndIndex();
    // A failure here is the caller's although the commit exists; no event then.
    std::optional<std::string> head = refReader_->getHEAD();
    eventPublisher_->send(GitEvent{GitEvent::Committed{head.value_or("")}});
}

}  // namespace kelvane
