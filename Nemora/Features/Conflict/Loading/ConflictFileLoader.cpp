/*
 * Loads a conflicted file into a session for the editor and the prompts, and writes results back.
 * The public calls pass a copy of the loader to a static coroutine, which runs the real step
 * through the gate when there is one. A load gathers the operation, the stages and the history
 * first; settleOrRead then refuses the file, settles it or parses it into blocks. A load can
 * therefore write: a file with nothing left to decide is saved on the spot and ends as
 * autoResolved. Reading and parsing the working file run in runBlocking, and manager() ends work
 * on a closed repository as a cancellation.
 */
#include "Features/Conflict/Loading/ConflictFileLoader.h"

#include "Core/Domain/Conflict/ConflictParser.h"
#include "Core/Git/EngineClient.h"
#include "Core/Services/Analytics/AnalyticsReporting.h"
#include "Core/Services/Analytics/ConflictAnalyticsEvent.h"
#include "Core/Services/Analytics/GitAnalyticsMapping.h"
#include "Core/Utilities/BlockingCall.h"
#include "Features/Conflict/Prompt/IncomingChangeDescription.h"
#include "Features/Conflict/Prompt/SideChangeDescription.h"
#include "Features/Conflict/Prompt/SideHistoryDescription.h"

#include <kelvane/Extensions/StringExtensions.h>
#include <base/AtomicWrite.h>
#include <base/NotARegularFileError.h>
#include <base/WholeFile.h>
#include <kelvane/WorkingTree/WorkingTreePath.h>

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace nemora {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t incomingChangeLimit = 8000;
// The history and change limits are handed to the renderer once per side, so they bound each side
// and not the two together.
constexpr std::size_t sideHistoryLimit = 4000;
constexpr std::int64_t sideHistoryCommits = 20;
constexpr std::size_t sideChangeLimit = 8000;
constexpr int sideChangeContextLines = 3;
// The large-file sizes only set a flag in the viewOpened event and cap the counting done for it; a
// file beyond them is loaded like any other.
constexpr int largeFileHunks = 10;
constexpr std::size_t largeFileCharacters = 100000;

// User-perceived characters, counted no further than `limit`.
std::size_t characterCount(std::string_view text, std::size_t limit) {
    // Only pure ASCII can be counted by bytes, so the whole text is scanned until the first byte
    // of 0x80 or above.
    bool ascii = true;
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    std::size_t count = 0;
    if (ascii) {
        // CR LF is one character.
        for (std::size_t i = 0; i < text.size() && count < limit; ++count) {
            // "a\r\nb" counts as three: the letter, the pair, the letter. A CR or LF on its own is
            // one character.
            i += (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
        }
        return count;
    }
    UErrorCode status = U_ZERO_ERROR;
    // The UText reads the caller's bytes in place, so `text` has to stay alive until it is closed.
    UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it) {
        utext_close(ut);
        // Without a break iterator the byte count stands in. It can overstate the characters but
        // not understate them, since each takes at least one byte.
        return std::min(text.size(), limit);
    }
    it->setText(ut, status);
    // Each next() from the start crosses one boundary, which is one character: an "e" followed by
    // a combining accent counts once.
    it->first();
    while (count < limit && it->next() != icu::BreakIterator::DONE) ++count;
    utext_close(ut);
    return count;
}

// A stage the editor can show and a prompt can carry: no NUL byte (git's own
// test for binary) and well-formed UTF-8. A missing stage passes.
bool isText(const std::optional<std::string>& stage) {
    // Both tests are needed, because a NUL byte is itself well-formed UTF-8. An empty stage
    // passes.
    return !stage || (stage->find('\0') == std::string::npos && kelvane::isValidUTF8(*stage));
}

// The value of a read whose failure only means "not known".
template <typename T>
QCoro::Task<T> valueOrEmpty(QCoro::Task<T> task) {
    // Cancellation is swallowed here like any other error, so callers have to check their token
    // after the wait; otherwise a cancelled read would pass for an empty answer.
    try {
        co_return co_await std::move(task);
    } catch (...) {
    }
    co_return T{};
}

// The working file's bytes, never through a link at its own name. None when it
// is not a regular file (a link, a folder, a pipe).
std::optional<std::string> readRegularFile(const fs::path& location) {
    try {
        auto contents = base::WholeFile::read(location, base::WholeFile::Link::refuse);
        if (!contents) {
            // A missing file is a failure and leaves as an exception. A file of the wrong kind
            // becomes nullopt instead, which readWorkingFile turns into a refusal.
            throw fs::filesystem_error("cannot read the conflicted file", location,
                                       std::make_error_code(std::errc::no_such_file_or_directory));
        }
        return std::move(contents->bytes);
    } catch (const base::NotARegularFileError&) {
        return std::nullopt;
    }
}

// What the parse off the GUI thread found in the working file.
struct WorkingFileReading {
    // readWorkingFile returns with exactly one of refused, settledText and document set. The
    // fields after document are filled only together with it.
    bool refused = false;                     // not to be touched: see ConflictLoadResult::notContentConflict
    std::optional<std::string> settledText;   // no block left: the text to stage
    std::optional<ParsedConflictDocument> document;
    std::string workingText;                  // what the document was parsed from
    SidePair<std::optional<std::string>> changes;
    std::size_t stageCharacters = 0;          // ours and theirs, counted up to the large-file size
};

// `stages` holds ours and theirs.
WorkingFileReading readWorkingFile(const fs::path& root, const std::string& path, const ConflictVersions& stages,
                                   bool theirsCovered) {
    // The two sides are dereferenced unchecked: isTextConflict must have passed for these stages.
    const std::optional<std::string>& base = stages.base;
    const std::string& ours = *stages.ours;
    const std::string& theirs = *stages.theirs;
    WorkingFileReading reading;
    // settleOrRead has already checked the path, but the tree can change before this task gets to
    // run, so the check is repeated right before the read.
    if (kelvane::passesThroughSymlink(root, path)) {
        reading.refused = true;
        return reading;
    }
    const fs::path location = kelvane::workingTreeFile(root, path);
    std::optional<std::string> text = readRegularFile(location);
    if (!text) {
        reading.refused = true;
        return reading;
    }
    // The stages were found to be text, but the working file may hold other bytes. This fails the
    // load with an error, unlike the refusals above, which end as notContentConflict.
    if (!kelvane::isValidUTF8(*text)) {
        throw fs::filesystem_error("the conflicted file is not UTF-8 text", location,
                                   std::make_error_code(std::errc::illegal_byte_sequence));
    }
    ConflictParseResult parsed = ConflictParser::parseText(*text, ours, theirs);
    if (parsed.isAutoResolve()) {
        // No seven-character block is not yet resolved: longer markers are
        // still a conflict, and a file equal to ours may be git leaving ours
        // in place (a binary or "-merge" attribute) with theirs unseen.
        if (ConflictFileLoader::holdsLongerMarkers(*text) || *text == ours) {
            reading.refused = true;
        } else {
            reading.settledText = std::move(*text);
        }
        return reading;
    }
    reading.document = *parsed.document();
    reading.workingText = std::move(*text);
    reading.changes = ConflictFileLoader::sideChanges(base, ours, theirs, reading.document->hunks, theirsCovered);
    // Both counts share one cap. If ours has 70000 characters, theirs is counted up to 30000 at
    // most; if ours alone reaches 100000, theirs is not counted at all. The sum thus stays within
    // largeFileCharacters.
    reading.stageCharacters = characterCount(ours, largeFileCharacters);
    if (reading.stageCharacters < largeFileCharacters) {
        reading.stageCharacters += characterCount(theirs, largeFileCharacters - reading.stageCharacters);
    }
    return reading;
}

// Stages the editor can take: both sides present, and every stage text.
bool isTextConflict(const ConflictVersions& stages) {
    // The base may be missing, as when both sides added the file. A side that is missing, as when
    // one of them deleted it, leaves no two texts to merge.
    return stages.ours && stages.theirs && isText(stages.base) && isText(stages.ours) && isText(stages.theirs);
}

}  // namespace

// What a load found before the origins are formed; `early` ends it there.
struct ConflictFileLoader::Prepared {
    // Either `early` is set and loadNow returns it as the result, or `document` is set and
    // session() may take it. The remaining fields matter only in the second case.
    std::optional<ConflictLoadResult> early;
    std::optional<kelvane::ConflictOperation> operation;
    std::optional<std::string> theirsHash;
    std::optional<std::string> incoming;
    SidePair<std::optional<std::string>> histories;
    std::optional<ParsedConflictDocument> document;
    std::string workingText;
    SidePair<std::optional<std::string>> changes;
};

ConflictFileLoader::ConflictFileLoader(std::shared_ptr<kelvane::GitRepositoryProtocol> repository,
                                       ConflictManagerProtocol& conflictManager, AnalyticsReporting& analyticsReporter,
                                       std::shared_ptr<SerialGate> gate)
    : repository_(std::move(repository)),
      conflictManager_(&conflictManager),
      analyticsReporter_(&analyticsReporter),
      gate_(std::move(gate)) {}

// The other methods reach the manager through here, so a manager that is gone surfaces as a
// CancellationError at the next use and not as a null dereference.
ConflictManagerProtocol& ConflictFileLoader::manager() const {
    if (!conflictManager_) throw base::CancellationError();
    return *conflictManager_;
}

// Looks for a line that starts with eight or more "<" and a later line that starts with at least
// as many ">". Runs of seven are left out, as those are the parser's own markers. No separator
// line is asked for between the two.
bool ConflictFileLoader::holdsLongerMarkers(std::string_view text) {
    const auto leading = [](std::string_view line, char c) {
        std::size_t n = 0;
        while (n < line.size() && line[n] == c) ++n;
        return n;
    };
    std::size_t opening = 0;  // the shortest opening run seen so far
    for (std::string_view line : kelvane::splitKeepingEmpty(text, '\n')) {
        // The shortest opening is kept so that an inner or later block can still be closed: after
        // runs of 10 and then 8, opening is 8, and a line with eight ">" is enough. A ">" run
        // before the first opening is ignored.
        if (const std::size_t run = leading(line, '<'); run >= 8 && (opening == 0 || run < opening)) {
            opening = run;
        } else if (opening != 0 && leading(line, '>') >= opening) {
            return true;
        }
    }
    return false;
}

SidePair<std::optional<std::string>> ConflictFileLoader::sideChanges(const std::optional<std::string>& base,
                                                                     const std::string& ours, const std::string& theirs,
                                                                     const std::vector<ConflictHunk>& hunks,
                                                                     bool theirsCoveredByIncomingChange) {
    SidePair<std::optional<std::string>> changes;
    // Without a base there is nothing to compare either side with, so both descriptions stay
    // empty.
    if (!base) return changes;
    for (ConflictSide side : allConflictSides) {
        // The incoming change already tells what theirs did, so describing that side again would
        // give the prompt the same edits twice.
        if (side == ConflictSide::theirs && theirsCoveredByIncomingChange) continue;
        std::vector<SideChangeDescription::Block> blocks;
        blocks.reserve(hunks.size());
        for (std::size_t i = 0; i < hunks.size(); ++i) {
            // Blocks are numbered from 1 by their position in `hunks`, not by hunk id, and carry
            // the line range they take up on this side.
            blocks.push_back({static_cast<int>(i) + 1, hunks[i].lineRange(side)});
        }
        changes[side] = SideChangeDescription::render(*base, side == ConflictSide::ours ? ours : theirs,
                                                      sideChangeContextLines, sideChangeLimit, blocks);
    }
    return changes;
}

QCoro::Task<ConflictLoadResult> ConflictFileLoader::load(kelvane::WorkingTreeFile file, base::CancellationToken token) const {
    // Not a coroutine itself: loadGated takes its arguments by value, so its frame owns a copy of
    // the loader and the caller's may be destroyed while the load runs. save and writeForReview
    // work the same way.
    return loadGated(*this, file.path(), std::move(token));
}

QCoro::Task<void> ConflictFileLoader::save(std::string filePath, std::string content,
                                           std::optional<std::string> loadedText, int hunkCount,
                                           base::CancellationToken token) const {
    return saveGated(*this, std::move(filePath), std::move(content), std::move(loadedText), hunkCount,
                     std::move(token));
}

QCoro::Task<void> ConflictFileLoader::writeForReview(std::string filePath, std::string content,
                                                     std::optional<std::string> loadedText,
                                                     base::CancellationToken token) const {
    return writeForReviewGated(*this, std::move(filePath), std::move(content), std::move(loadedText),
                               std::move(token));
}

QCoro::Task<ConflictLoadResult> ConflictFileLoader::loadGated(ConflictFileLoader self, std::string path,
                                                              base::CancellationToken token) {
    if (!self.gate_) co_return co_await loadNow(std::move(self), std::move(path), std::move(token));
    // The gate is taken out before `self` is moved into the operation, which would leave
    // self.gate_ empty.
    std::shared_ptr<SerialGate> gate = self.gate_;
    // The operation moves its captures on into the loadNow frame, so it can be run once only, and
    // the coroutine does not depend on the lambda afterwards.
    auto operation = [self = std::move(self), path = std::move(path), token = std::move(token)]() mutable {
        return loadNow(std::move(self), std::move(path), std::move(token));
    };
    auto gated = gate->run(std::move(operation));
    co_return co_await std::move(gated);
}

QCoro::Task<void> ConflictFileLoader::saveGated(ConflictFileLoader self, std::string path, std::string content,
                                                std::optional<std::string> loadedText, int hunkCount,
                                                base::CancellationToken token) {
    if (self.gate_) {
        std::shared_ptr<SerialGate> gate = self.gate_;
        // `self` is copied and not moved here, unlike in the other gated calls, because the report
        // below still uses it.
        auto operation = [self, path, content = std::move(content), loadedText = std::move(loadedText),
                          token]() mutable {
            return saveNow(std::move(self), std::move(path), std::move(content), std::move(loadedText),
                           std::move(token));
        };
        auto gated = gate->run(std::move(operation));
        co_await std::move(gated);
    } else {
        co_await saveNow(self, path, std::move(content), std::move(loadedText), token);
    }
    // Reported once the gate is free, and only for a save that happened.
    self.analyticsReporter_->track(ConflictAnalyticsEvent::resolutionSaved(
        analyticsConflictOperation(self.manager().currentOperation()), hunkCount, std::nullopt));
}

QCoro::Task<void> ConflictFileLoader::saveNow(ConflictFileLoader self, std::string path, std::string content,
                                              std::optional<std::string> loadedText, base::CancellationToken token) {
    // Checked inside the gate, so a save cancelled while it was queued writes nothing. The manager
    // is given no token, so a save that has begun is not stopped through it.
    token.throwIfCancelled();
    self.manager();  // a closed repository is written no more
    // The manager refuses a path through a symbolic link, and a file changed
    // since it was loaded, itself.
    auto saving = self.manager().saveResolution(std::move(path), std::move(content), std::move(loadedText));
    co_await std::move(saving);
}

QCoro::Task<void> ConflictFileLoader::writeForReviewGated(ConflictFileLoader self, std::string path,
                                                          std::string content, std::optional<std::string> loadedText,
                                                          base::CancellationToken token) {
    if (!self.gate_) {
        co_await writeForReviewNow(std::move(self), std::move(path), std::move(content), std::move(loadedText),
                                   std::move(token));
        co_return;
    }
    std::shared_ptr<SerialGate> gate = self.gate_;
    auto operation = [self = std::move(self), path = std::move(path), content = std::move(content),
                      loadedText = std::move(loadedText), token = std::move(token)]() mutable {
        return writeForReviewNow(std::move(self), std::move(path), std::move(content), std::move(loadedText),
                                 std::move(token));
    };
    auto gated = gate->run(std::move(operation));
    co_await std::move(gated);
}

QCoro::Task<void> ConflictFileLoader::writeForReviewNow(ConflictFileLoader self, std::string path, std::string content,
                                                        std::optional<std::string> loadedText,
                                                        base::CancellationToken token) {
    token.throwIfCancelled();
    self.manager();  // a closed repository is written no more
    // The root is copied for the blocking task, which then does not touch the loader from its own
    // thread.
    const fs::path root = self.repository_->url();
    kelvane::workingTreeFile(root, path);  // a path outside fails before anything runs
    // Started without the token, unlike the reads: a cancellation after this point does not call
    // off the write or the refresh that follows.
    auto write = runBlocking([root, path, content = std::move(content), loadedText = std::move(loadedText)] {
        // The path is resolved again right before writing. The loaded text, when there is one, is
        // passed as the content the file is expected to hold still.
        base::writeFileAtomically(kelvane::writableWorkingTreeFile(root, path), content, std::nullopt,
                                     loadedText ? std::optional<std::string_view>(*loadedText) : std::nullopt);
    });
    co_await std::move(write);
    // This write bypasses the manager's saveResolution, so the manager has to be told to look at
    // the conflicts again. Nothing is staged here.
    auto refresh = self.manager().refreshConflictState();
    co_await std::move(refresh);
}

QCoro::Task<std::optional<std::string>> ConflictFileLoader::incomingChangeDescription(
    ConflictFileLoader self, std::optional<std::string> commitHash, std::optional<kelvane::ConflictOperation> operation,
    std::string path, base::CancellationToken token) {
    // In a rebase or a cherry-pick theirs is one commit being replayed, so its own diff is the
    // incoming change. In a merge it is the tip of a branch, and the diff of that one commit would
    // leave out the rest.
    if (!commitHash || (operation != kelvane::ConflictOperation::rebase &&
                        operation != kelvane::ConflictOperation::cherryPick)) {
        co_return std::nullopt;
    }
    EngineClient engine(self.repository_, &self.manager());
    auto commitRead = engine.call(token, &kelvane::CommitReadable::getCommit, *commitHash);
    const std::optional<kelvane::Commit> commit = co_await valueOrEmpty(std::move(commitRead));
    token.throwIfCancelled();
    auto diffRead = engine.call(token, &kelvane::DiffReadable::getFileDiff, *commitHash, path,
                                std::optional<std::string>());
    const std::vector<kelvane::DiffHunk> hunks = co_await valueOrEmpty(std::move(diffRead));
    token.throwIfCancelled();
    // A failed commit read costs only the title, and a failed diff read gives no hunks; neither
    // fails the load.
    co_return IncomingChangeDescription::render(commit ? std::optional<std::string>(commit->title) : std::nullopt, hunks,
                                                incomingChangeLimit);
}

QCoro::Task<SidePair<std::optional<std::string>>> ConflictFileLoader::sideHistories(
    ConflictFileLoader self, std::optional<std::string> theirsHash, std::optional<kelvane::ConflictOperation> operation,
    std::string path, base::CancellationToken token) {
    using kelvane::ConflictOperation;
    // A reverted commit is normally already part of HEAD's history. It would then be its own merge
    // base, and its range would hold no commits.
    if (!theirsHash || !operation || *operation == ConflictOperation::revert) co_return {};
    EngineClient engine(self.repository_, &self.manager());
    auto baseRead = engine.call(token, &kelvane::HistoryReadable::mergeBase, std::string("HEAD"), *theirsHash);
    const std::optional<std::string> base = co_await valueOrEmpty(std::move(baseRead));
    token.throwIfCancelled();
    // No merge base means unrelated histories or a failed read; either way there is no point to
    // start the two ranges from.
    if (!base) co_return {};
    // With a base B, "B..HEAD" lists the commits HEAD has and B lacks, which is our side since the
    // split; the second range does the same for theirs. Both reads are started before either is
    // awaited.
    auto oursRead = engine.call(token, &kelvane::HistoryReadable::fileHistory, path, *base + "..HEAD", sideHistoryCommits);
    auto theirsRead =
        engine.call(token, &kelvane::HistoryReadable::fileHistory, path, *base + ".." + *theirsHash, sideHistoryCommits);
    const std::vector<kelvane::Commit> ours = co_await valueOrEmpty(std::move(oursRead));
    const std::vector<kelvane::Commit> theirs = co_await valueOrEmpty(std::move(theirsRead));
    token.throwIfCancelled();
    co_return SidePair<std::optional<std::string>>(SideHistoryDescription::render(ours, sideHistoryLimit),
                                                   SideHistoryDescription::render(theirs, sideHistoryLimit));
}

QCoro::Task<ConflictLoadResult> ConflictFileLoader::loadNow(ConflictFileLoader self, std::string path,
                                                            base::CancellationToken token) {
    token.throwIfCancelled();
    EngineClient engine(self.repository_, &self.manager());

    // Started first, awaited last; a load that ends early stops them and
    // still waits for them, so nothing of it runs on afterwards.
    base::CancellationToken headReads;
    // The HEAD reads have a token of their own: cancelling the load reaches them through this
    // callback, while a load that ends early can stop them without touching the caller's token.
    const auto link = token.onCancel([headReads] { headReads.cancel(); });
    auto headRead = engine.call(headReads, &kelvane::CommitReadable::getHEAD);
    auto branchRead = engine.call(headReads, &kelvane::CommitReadable::getHEADBranch);

    Prepared prepared;
    std::exception_ptr failure;
    try {
        auto preparing = prepare(self, path, token);
        prepared = co_await std::move(preparing);
    } catch (...) {
        // A handler cannot co_await, so the exception is kept until the HEAD reads have been
        // waited for below.
        failure = std::current_exception();
    }

    if (failure || prepared.early) headReads.cancel();
    // Cancelled or failed reads come back empty here, so they cannot throw past the clean-up or
    // hide the stored failure.
    const std::optional<std::string> headID = co_await valueOrEmpty(std::move(headRead));
    const std::optional<std::string> branch = co_await valueOrEmpty(std::move(branchRead));
    token.removeCallback(link);
    if (failure) std::rethrow_exception(failure);
    // An early result goes before the token check: an autoResolved file has already been staged,
    // and that holds even when the token was cancelled since.
    if (prepared.early) co_return std::move(*prepared.early);
    // valueOrEmpty may have hidden a cancellation of the HEAD reads; without this check the
    // session would show an unknown origin for ours.
    token.throwIfCancelled();
    co_return ConflictLoadResult::loaded(self.session(std::move(path), std::move(prepared), headID, branch));
}

QCoro::Task<ConflictFileLoader::Prepared> ConflictFileLoader::prepare(ConflictFileLoader self, std::string path,
                                                                      base::CancellationToken token) {
    Prepared prepared;
    prepared.operation = self.manager().currentOperation();
    auto hashRead = self.manager().theirsCommitHash();
    prepared.theirsHash = co_await std::move(hashRead);
    token.throwIfCancelled();
    auto stagesRead = self.manager().readConflictStages(path);
    ConflictVersions stages = co_await std::move(stagesRead);
    token.throwIfCancelled();
    // The incoming change has to be known before settleOrRead, which skips the description of
    // theirs when there is one.
    auto incomingRead = incomingChangeDescription(self, prepared.theirsHash, prepared.operation, path, token);
    prepared.incoming = co_await std::move(incomingRead);
    auto historiesRead = sideHistories(self, prepared.theirsHash, prepared.operation, path, token);
    prepared.histories = co_await std::move(historiesRead);
    auto reading = settleOrRead(std::move(self), std::move(path), std::move(stages), std::move(prepared),
                                std::move(token));
    co_return co_await std::move(reading);
}

QCoro::Task<ConflictFileLoader::Prepared> ConflictFileLoader::settleOrRead(ConflictFileLoader self, std::string path,
                                                                           ConflictVersions stages, Prepared prepared,
                                                                           base::CancellationToken token) {
    // Each early return below comes before reportOpened, so only a file that reaches the editor
    // with blocks counts as opened.
    if (!isTextConflict(stages)) {
        prepared.early = ConflictLoadResult::notContentConflict();
        co_return prepared;
    }
    const fs::path root = self.repository_->url();
    // The check has to come before the comparison of the sides, because that branch saves without
    // going through readWorkingFile.
    auto linkCheck = runBlocking(token, [root, path] { return kelvane::passesThroughSymlink(root, path); });
    if (co_await std::move(linkCheck)) {
        prepared.early = ConflictLoadResult::notContentConflict();
        co_return prepared;
    }
    if (*stages.ours == *stages.theirs) {
        // The working file is not read: both sides agree on the text.
        auto saving = self.manager().saveResolution(path, *stages.ours, std::nullopt);
        co_await std::move(saving);
        prepared.early = ConflictLoadResult::autoResolved();
        co_return prepared;
    }
    // `stages` is moved into the task and must not be used after this line.
    auto parse = runBlocking(token, [root, path, stages = std::move(stages), covered = prepared.incoming.has_value()] {
        return readWorkingFile(root, path, stages, covered);
    });
    WorkingFileReading reading = co_await std::move(parse);
    if (reading.refused) {
        prepared.early = ConflictLoadResult::notContentConflict();
        co_return prepared;
    }
    if (reading.settledText) {
        // Staged as read: the same bytes, and only while the file still holds them.
        std::string settled = *reading.settledText;
        // The text is needed twice, as the content and as what the file must still hold, so it is
        // copied before the original is moved away.
        auto saving = self.manager().saveResolution(path, std::move(settled), std::move(reading.settledText));
        co_await std::move(saving);
        prepared.early = ConflictLoadResult::autoResolved();
        co_return prepared;
    }
    // Must run before the document is moved out, as it reads the hunk count from it.
    self.reportOpened(reading.document->hunks.size(), reading.stageCharacters);
    prepared.document = std::move(reading.document);
    prepared.workingText = std::move(reading.workingText);
    prepared.changes = std::move(reading.changes);
    co_return prepared;
}

void ConflictFileLoader::reportOpened(std::size_t hunkCount, std::size_t stageCharacters) const {
    const auto op = analyticsConflictOperation(manager().currentOperation());
    const auto hunks = static_cast<qint64>(hunkCount);
    // The capped count still reaches the threshold: two sides of 60000 characters give 60000 +
    // 40000 = 100000, which is large. Ten hunks are enough on their own.
    const bool isLargeFile = hunks >= largeFileHunks || stageCharacters >= largeFileCharacters;
    analyticsReporter_->track(ConflictAnalyticsEvent::viewOpened(op, hunks, isLargeFile));
    analyticsReporter_->track(ConflictAnalyticsEvent::fileSelected(op, hunks));
}

LoadedConflictSession ConflictFileLoader::session(std::string path, Prepared prepared,
                                                  const std::optional<std::string>& headID,
                                                  const std::optional<std::string>& branch) const {
    LoadedConflictSession session;
    session.filePath = std::move(path);
    // Without a HEAD commit the origin of ours is unknown, even if a branch name was read.
    session.origins.ours = headID ? ConflictSideOrigin::commit(kelvane::shortHash(*headID), branch)
                                  : ConflictSideOrigin::unknown();
    if (prepared.theirsHash) {
        session.origins.theirs =
            ConflictSideOrigin::commit(kelvane::shortHash(*prepared.theirsHash), manager().theirsBranchName());
    } else {
        // Applying a stash can leave conflicts with no operation in progress, so having neither a
        // commit nor an operation is taken as a stash. With an operation but no commit the origin
        // stays unknown.
        session.origins.theirs = prepared.operation ? ConflictSideOrigin::unknown() : ConflictSideOrigin::stash();
    }
    session.currentOperation = prepared.operation;
    // Dereferenced unchecked: loadNow gets here only when `early` is empty, and then settleOrRead
    // has set the document.
    session.document = std::move(*prepared.document);
    session.workingText = std::move(prepared.workingText);
    session.incomingChangeDescription = std::move(prepared.incoming);
    session.sideChangeDescriptions = std::move(prepared.changes);
    session.sideHistories = std::move(prepared.histories);
    return session;
}

}  // namespace nemora
