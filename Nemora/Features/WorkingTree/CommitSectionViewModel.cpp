/*
 * Holds the text of the commit being written, hands it to git through the repository actions, and
 * can have a generator write it from the staged diff. Setters store a value and signal only when
 * it changed, while git and generator state is read afresh on request. A generated answer goes
 * through a clock-driven timeline: overlays are prepared, the editors are filled beneath them, a
 * cross-fade hands over, and the overlays are dropped. Coroutines check a guard after awaiting,
 * before they touch the model again, because it may be destroyed meanwhile. Clearing the
 * composition also ends a running reveal.
 */
#include "Features/WorkingTree/CommitSectionViewModel.h"

#include "Core/Git/ConflictBatchResolveProgress.h"
#include "Core/Git/RepositoryActions.h"
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Git/RepositoryUIState.h"
#include "Core/Managers/BranchManager.h"
#include "Core/Managers/CommitManager.h"
#include "Core/Managers/ConflictManager.h"
#include "Core/Managers/WorkingTreeManager.h"
#include "Core/Services/Analytics/AnalyticsReporting.h"
#include "Core/Services/Analytics/AnalyticsType.h"
#include "Core/Services/Analytics/CommitMessageAnalyticsEvent.h"
#include "Core/Services/Authentication/SignInPrompt.h"
#include "Core/Services/CommitGenerator/CommitMessageGenerationError.h"
#include "Core/Services/CommitGenerator/CommitMessageGenerator.h"
#include "Core/Services/ErrorReporting.h"
#include "Core/Services/Hosting/AuthenticationRequesting.h"
#include "Core/Utilities/DetachedTask.h"
#include "Core/Utilities/LifetimeGuard.h"
#include "Core/Utilities/Localized.h"
#include "Core/Utilities/Observable.h"
#include "Core/Utilities/StringExtensions.h"
#include "DesignSystem/GeneratedText/GeneratedTextReveal.h"

#include <QEasingCurve>
#include <QPointer>
#include <QScopeGuard>

#include <chrono>
#include <cstddef>
#include <utility>

namespace nemora {

namespace {

// How many recent commit titles a generation request carries.
constexpr std::size_t recentTitleCount = 5;

DesignAnimation instantly() {
    return DesignAnimation{};
}

// Seconds become whole milliseconds and any fraction is cut off, so 0.22 gives a 220 ms curve.
DesignAnimation easeOut(double seconds) {
    return DesignAnimation{QEasingCurve(QEasingCurve::OutCubic),
                           std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000))};
}

// An exception_ptr reveals its type only when rethrown, hence the throw and catch. Any
// CommitMessageGenerationError counts, whatever it carries. The pointer must not be null, since
// rethrowing a null one is undefined.
bool isAccountRefusal(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const CommitMessageGenerationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

CommitSectionViewModel::CommitSectionViewModel(RepositorySession& session,
                                               std::shared_ptr<CommitMessageGeneratorProtocol> generator,
                                               VerbosityProvider verbosityProvider, Clock& clock, QObject* parent)
    : CommitComposing(parent),
      context_(session.context()),
      actions_(session.actions()),
      uiState_(session.uiState()),
      errorReporter_(session.errorReporter()),
      analyticsReporter_(session.analyticsReporter()),
      authenticationRequester_(session.authenticationRequester()),
      signInPrompt_(session.signInPrompt()),
      commitGenerator_(generator ? std::move(generator) : std::make_shared<CommitMessageGenerator>()),
      verbosityProvider_(std::move(verbosityProvider)),
      clock_(clock) {
    // Signal to signal: listeners hear of the generator through the model and need not know which
    // generator is in use.
    connect(commitGenerator_.get(), &CommitMessageGeneratorProtocol::isRespondingChanged, this,
            &CommitSectionViewModel::isRespondingChanged);
    // The staged files, the conflict state and the batch resolution all end in one signal without
    // arguments. Listeners read the getters again instead of being told what changed.
    connect(&context_.workingTreeManager(), &WorkingTreeManager::stagedChanged, this,
            &CommitSectionViewModel::repositoryStateChanged);
    auto& conflicts = context_.conflictManager();
    connect(&conflicts, &ConflictManager::currentOperationChanged, this,
            &CommitSectionViewModel::repositoryStateChanged);
    connect(&conflicts, &ConflictManager::canContinueOperationChanged, this,
            &CommitSectionViewModel::repositoryStateChanged);
    connect(&conflicts, &ConflictManager::isBetweenStepsChanged, this,
            &CommitSectionViewModel::repositoryStateChanged);
    // The progress object may have been replaced, so its connections are moved to the current one
    // before listeners are told to read again.
    connect(&uiState_, &RepositoryUIState::batchResolveChanged, this, [this] {
        observeBatchResolve();
        emit repositoryStateChanged();
    });
    // A batch resolution already present at construction would send no change signal, so it is
    // picked up here.
    observeBatchResolve();
    // An undone commit's message comes back unless something new is being
    // written; its redo takes it away again.
    auto& commits = context_.commitManager();
    // Text in either editor is enough to refuse the returned message, so the two are never mixed.
    connect(&commits, &CommitManager::commitMessageReturned, this, [this](const QString& message) {
        if (!commitMessage_.isEmpty() || !commitBody_.isEmpty()) return;
        // The composer joins title and body with a blank line.
        const qsizetype end = message.indexOf(QLatin1Char('\n'));
        setCommitMessage(end < 0 ? message : message.left(end));
        if (end < 0) return;
        // Only a blank line directly after the title is dropped. "Fix\n\nWhy" has its first break
        // at 3 and the body starts at 5; "Fix\nWhy" has no blank line and the body starts at 4.
        const bool blankLine = message.indexOf(QLatin1String("\n\n")) == end;
        setCommitBody(message.mid(blankLine ? end + 2 : end + 1));
    });
    connect(&commits, &CommitManager::commitMessageReused, this, [this](const QString& message) {
        const QString composed =
            commitBody_.isEmpty() ? commitMessage_ : commitMessage_ + QStringLiteral("\n\n") + commitBody_;
        // The editors are joined just as performCommit joins them, so equality means the returned
        // text was not edited. If it differs by even a space, it stays.
        if (composed == message) clearComposition();
    });
}

// The lifetime token is the one given to the generator, so cancelling it tells a running request
// that its answer is no longer wanted.
CommitSectionViewModel::~CommitSectionViewModel() {
    lifetime_.cancel();
    if (revealTask_) revealTask_->cancel();
}

// The old connections go first, so repeated calls never leave two subscriptions that would signal
// twice. Disconnecting an empty connection, as on the first call, does nothing. With no batch
// resolution nothing is observed until the next change.
void CommitSectionViewModel::observeBatchResolve() {
    disconnect(batchResolveConnection_);
    disconnect(batchResolvePhaseConnection_);
    auto* progress = uiState_.batchResolve();
    if (!progress) return;
    batchResolveConnection_ = connect(progress, &ConflictBatchResolveProgress::isPresentedChanged, this,
                                      &CommitSectionViewModel::repositoryStateChanged);
    batchResolvePhaseConnection_ = connect(progress, &ConflictBatchResolveProgress::phaseChanged, this,
                                           &CommitSectionViewModel::repositoryStateChanged);
}

// The text is compared after being made one line, so input that reduces to the stored title
// signals nothing. The emptiness flag is updated after commitMessageChanged has been emitted; a
// slot that needs the flag should listen to its own signal.
void CommitSectionViewModel::setCommitMessage(const QString& text) {
    if (!assignIfChanged(commitMessage_, singleLine(text))) return;
    emit commitMessageChanged();
    // Only a change of emptiness is signalled, not every keystroke.
    if (assignIfChanged(isCommitMessageEmpty_, commitMessage_.isEmpty())) emit isCommitMessageEmptyChanged();
}

void CommitSectionViewModel::setCommitBody(const QString& text) {
    if (assignIfChanged(commitBody_, text)) emit commitBodyChanged();
}

void CommitSectionViewModel::clearComposition() {
    // Cancelled before the editors are emptied: a pending hand-off could otherwise find them equal
    // to their empty starting texts and write the generated message back.
    if (revealTask_) revealTask_->cancel();
    setCommitMessage(QString());
    setCommitBody(QString());
    resetGeneratedContentReveal();
    // The resting state, the same as the initial member values: editors visible, title overlay
    // hidden. The body overlay may stay at 1 because it has no text to show.
    setOpacities(1, 0, 1, instantly());
}

void CommitSectionViewModel::prepopulateForStashConflictIfNeeded(bool isStashConflict,
                                                                 const std::optional<QString>& stashMessage) {
    // Only the title is looked at, so a body already typed does not prevent the filling and is
    // left alone.
    if (!isStashConflict || !commitMessage_.isEmpty()) return;
    setCommitMessage(stashMessage ? strippingStashHashPrefix(*stashMessage)
                                  : Localized(QStringLiteral("contextMenu.stash.apply")));
}

QCoro::Task<void> CommitSectionViewModel::commit(AnalyticsSource source) {
    return performCommit(false, source);
}

QCoro::Task<void> CommitSectionViewModel::commitAndPush(AnalyticsSource source) {
    return performCommit(true, source);
}

QCoro::Task<void> CommitSectionViewModel::performCommit(bool alwaysPush, AnalyticsSource source) {
    // Copied before the first suspension, so typing while git works cannot change what is being
    // committed.
    const QString title = commitMessage_;
    // A second request while git commits (a double click, a repeated key, a
    // slow hook) would find the index already committed and report a failure.
    if (title.isEmpty() || isCommitting_) co_return;
    // The body goes in as typed, spaces and all.
    const QString message = commitBody_.isEmpty() ? title : title + QStringLiteral("\n\n") + commitBody_;
    // Set before anything is awaited and before commitStarted is emitted, so even a slot that asks
    // for another commit in response is turned away.
    isCommitting_ = true;
    emit commitStarted();

    LifetimeGuard guard(this);
    bool committed = false;
    {
        // Ends with git's answer, however it ends; a push that follows does not
        // hold up a new commit (the composition is empty by then anyway).
        const auto endCommitting = qScopeGuard([self = QPointer<CommitSectionViewModel>(this)] {
            // The coroutine may end after the model is gone, so the flag is reached through a
            // QPointer. Being a scope guard, this also runs when the await throws, and committing
            // is not blocked afterwards.
            if (self) self->isCommitting_ = false;
        });
        auto committing = actions_.commit(message.toStdString(), source);
        committed = co_await std::move(committing);
    }
    // Must come before any member is used or signal emitted. If the model has gone, a requested
    // push is not started either.
    if (!guard) co_return;
    if (!committed) {
        // The action road has shown the failure; what was written stays.
        emit commitFailed();
        co_return;
    }
    // Emptied before the push, so a message begun while the push runs is not wiped when it ends,
    // and a failed push does not leave the committed text behind.
    clearComposition();
    if (alwaysPush) {
        // Nothing after this await touches the model, so the guard is not asked again.
        auto pushing = actions_.push(source);
        co_await std::move(pushing);
    }
}

// Like abort and skip below, this uses no member after the await and so needs no lifetime guard.
// Code added after the await would need one.
QCoro::Task<void> CommitSectionViewModel::continueOperation(AnalyticsSource source) {
    auto step = actions_.continueOperation(source);
    co_await std::move(step);
}

QCoro::Task<void> CommitSectionViewModel::abortOperation(AnalyticsSource source) {
    auto step = actions_.abortOperation(source);
    co_await std::move(step);
}

QCoro::Task<void> CommitSectionViewModel::skipOperation(AnalyticsSource source) {
    auto step = actions_.skipOperation(source);
    co_await std::move(step);
}

bool CommitSectionViewModel::isResponding() const {
    return commitGenerator_->isResponding();
}

int CommitSectionViewModel::stagedCount() const {
    return static_cast<int>(context_.workingTreeManager().staged().size());
}

std::optional<kelvane::ConflictOperation> CommitSectionViewModel::currentOperation() const {
    return context_.conflictManager().currentOperation();
}

bool CommitSectionViewModel::canContinueOperation() const {
    return context_.conflictManager().canContinueOperation();
}

// Stricter than canContinueOperation: at a stop with nothing to commit this is false even though
// the operation could go on.
bool CommitSectionViewModel::canContinueStop() const {
    return canContinueOperation() && !context_.isEmptyStop();
}

// Without a batch resolution the button is shown; with one, it is hidden just while that progress
// offers to continue.
bool CommitSectionViewModel::showsContinueOperation() const {
    const auto* progress = uiState_.batchResolve();
    return !(progress && progress->offersContinue());
}

bool CommitSectionViewModel::showsSkipOperation() const {
    const auto operation = currentOperation();
    // A rebase that cannot continue yet gives true, and so does one at an empty stop. A merge
    // gives false in every state, as does having no operation.
    return operation && *operation != kelvane::ConflictOperation::merge && !canContinueStop();
}

// Returns a string key, not text passed through Localized. The switch has no default, so a
// compiler can warn when an enumerator is added.
QString CommitSectionViewModel::continueButtonTitle(kelvane::ConflictOperation operation) {
    switch (operation) {
        case kelvane::ConflictOperation::merge: return QStringLiteral("workingTree.commitSection.continueMerge");
        case kelvane::ConflictOperation::cherryPick:
            return QStringLiteral("workingTree.commitSection.continueCherryPick");
        case kelvane::ConflictOperation::revert: return QStringLiteral("workingTree.commitSection.continueRevert");
        case kelvane::ConflictOperation::rebase: return QStringLiteral("workingTree.commitSection.continueRebase");
    }
    // Reached only by a value outside the listed enumerators.
    return {};
}

// Works like continueButtonTitle and needs a new case whenever that one does.
QString CommitSectionViewModel::abortButtonTitle(kelvane::ConflictOperation operation) {
    switch (operation) {
        case kelvane::ConflictOperation::merge: return QStringLiteral("workingTree.commitSection.abortMerge");
        case kelvane::ConflictOperation::cherryPick: return QStringLiteral("workingTree.commitSection.abortCherryPick");
        case kelvane::ConflictOperation::revert: return QStringLiteral("workingTree.commitSection.abortRevert");
        case kelvane::ConflictOperation::rebase: return QStringLiteral("workingTree.commitSection.abortRebase");
    }
    return {};
}

// During a reveal the timeline decides. Otherwise the title is hidden only while a request runs
// and it is empty, which makes room for the skeleton; text typed meanwhile becomes visible at
// once.
double CommitSectionViewModel::commitMessageFieldOpacity() const {
    if (isRevealingGeneratedContent_) return generatedFieldOpacity_;
    return isResponding() && commitMessage_.isEmpty() ? 0 : 1;
}

// Decided apart from the title: with a body typed during a request and no title, this gives 1
// while the title's opacity is 0.
double CommitSectionViewModel::commitBodyFieldOpacity() const {
    if (isRevealingGeneratedContent_) return generatedFieldOpacity_;
    return isResponding() && commitBody_.isEmpty() ? 0 : 1;
}

// Covers staged changes only. A failed read is thrown on to generateCommitMessage, which handles
// it.
QCoro::Task<std::string> CommitSectionViewModel::changeDiff() {
    auto reading = context_.workingTreeManager().getRawStagedDiff();
    co_return co_await std::move(reading);
}

QStringList CommitSectionViewModel::recentCommitTitles() const {
    const auto& commits = context_.commitManager();
    const auto& ids = commits.commitIDs();
    QStringList titles;
    // The limit counts ids, not titles. An id without a loaded commit is passed over, so one
    // missing among the first five leaves four titles, and older commits do not fill the gap.
    for (std::size_t index = 0; index < ids.size() && index < recentTitleCount; ++index) {
        if (const auto* commit = commits.commitFor(ids[index])) titles.append(QString::fromStdString(commit->title));
    }
    return titles;
}

QCoro::Task<void> CommitSectionViewModel::generateCommitMessage(AnalyticsSource source) {
    if (isResponding()) co_return;
    if (!signInPrompt_.isAuthenticated()) {
        // Sign-in can end long after the model is gone, hence the QPointer. The callback runs the
        // whole method again, so the checks are repeated and the diff is read fresh.
        QPointer<CommitSectionViewModel> self(this);
        signInPrompt_.requireSignIn(Localized(QStringLiteral("workingTree.commitSection.signInToGenerate")),
                                    std::nullopt, [self, source] {
                                        if (!self) return;
                                        // Never throws; the handler is only the required last resort.
                                        startDetached(self->generateCommitMessage(source), logUnexpectedFailure);
                                    });
        co_return;
    }

    // Taken before the diff is read, so the reported time covers that reading as well as the
    // request.
    const Clock::TimePoint start = clock_.now();
    analyticsReporter_.track(CommitMessageAnalyticsEvent::generationStarted(source, stagedCount()));
    LifetimeGuard guard(this, lifetime_);

    std::string diff;
    try {
        auto reading = changeDiff();
        diff = co_await std::move(reading);
    } catch (...) {
        // The editors have not been touched yet, so there is nothing to restore here, unlike after
        // a failed request.
        if (guard) handleGenerationFailure(std::current_exception());
        co_return;
    }
    if (!guard) co_return;
    // A diff of nothing but white space ends here, tracked but without an alert, and before the
    // editors are emptied.
    if (QString::fromStdString(diff).trimmed().isEmpty()) {
        analyticsReporter_.track(CommitMessageAnalyticsEvent::generationFailed(QStringLiteral("empty_diff")));
        co_return;
    }

    const auto& branches = context_.branchManager().branches();
    std::optional<QString> branch;
    // With no branches loaded or no current branch, the request goes out without a branch name.
    if (branches && branches->current) branch = QString::fromStdString(*branches->current);
    const QStringList recentMessages = recentCommitTitles();

    // Put back if the request fails, in each editor the user has not typed
    // into since.
    const QString typedMessage = commitMessage_;
    const QString typedBody = commitBody_;
    // Empty editors are what makes both field opacities drop to 0 while the generator responds.
    // The typed texts must be saved before this.
    setCommitMessage(QString());
    setCommitBody(QString());
    // Without a provider the middle of the three levels is used.
    const int verbosity = verbosityProvider_ ? verbosityProvider_() : 2;

    CommitMessage answer;
    try {
        auto request = commitGenerator_->generate(QString::fromStdString(diff), branch, recentMessages, verbosity,
                                                  lifetime_);
        answer = co_await std::move(request);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // The guard comes first because everything below uses members. A cancellation stops here
        // and is neither tracked nor shown.
        if (!guard || isCancellation(error)) co_return;
        // Each editor is judged alone: if a title was typed during the request, it stays and just
        // the body is restored.
        if (commitMessage_.isEmpty()) setCommitMessage(typedMessage);
        if (commitBody_.isEmpty()) setCommitBody(typedBody);
        handleGenerationFailure(error);
        co_return;
    }
    if (!guard) co_return;

    revealGeneratedCommitContent(answer);
    // The reveal has only been scheduled at this point, so its running time is not part of the
    // measure.
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock_.now() - start);
    analyticsReporter_.track(
        CommitMessageAnalyticsEvent::generationCompleted(elapsed.count(), !answer.body.trimmed().isEmpty()));
}

// A cancellation is dropped without a trace; any other error is tracked. An account refusal then
// leads to the authentication request instead of an alert, so the user does not get both.
void CommitSectionViewModel::handleGenerationFailure(const std::exception_ptr& error) {
    if (isCancellation(error)) return;
    analyticsReporter_.track(CommitMessageAnalyticsEvent::generationFailed(analyticsType(error)));
    if (isAccountRefusal(error)) {
        authenticationRequester_.requestAuthentication(AuthenticationRequestSource::commitMessageGeneration);
        return;
    }
    errorReporter_.showAlert(error);
}

void CommitSectionViewModel::cancelReveal() {
    if (revealTask_) revealTask_->cancel();
}

void CommitSectionViewModel::revealGeneratedCommitContent(const CommitMessage& answer) {
    // The steps of an earlier timeline carry the earlier answer and must not fire into this one.
    if (revealTask_) revealTask_->cancel();
    // The starting texts are read when the answer arrives, not when it was requested. Text typed
    // during the request therefore counts as the start and gives way to the answer; later edits do
    // not.
    const GeneratedTexts texts{singleLine(answer.message), answer.body, commitMessage_, commitBody_};

    // The timeline's length comes from the body alone, so an answer with just a title is put in
    // place directly.
    if (texts.body.trimmed().isEmpty()) {
        applyGeneratedContentWithoutReveal(texts);
        return;
    }

    const double duration = GeneratedTextReveal::duration(texts.body);
    // Must precede the filling of the editors: they are at opacity 0 by then, so the full text
    // does not flash up before the overlays reveal it.
    prepareGeneratedContentReveal(texts.message, texts.body);
    applyGeneratedContent(texts);

    // Each timeline has a token of its own. The lambdas keep a copy, so cancelling through
    // revealTask_ reaches them, while a later timeline's token leaves them alone.
    base::CancellationToken task;
    revealTask_ = task;
    // The body's reveal plus a short pause, in milliseconds: a reveal of 1 s gives about 1120.
    const Clock::Duration untilHandoff(static_cast<std::int64_t>((duration + handoffDelay) * 1000));
    clock_.singleShot(untilHandoff, this, [this, task, texts] {
        // Cancelling does not remove the scheduled call; it still fires and ends here.
        if (task.isCancelled()) return;
        completeGeneratedContentReveal(texts);
        // Scheduled from within the hand-off, so the 199 ms count from its start. The fade takes
        // 180 ms, which leaves the overlays invisible by the time they are removed.
        clock_.singleShot(revealResetDelay, this, [this, task] {
            if (task.isCancelled()) return;
            resetGeneratedContentReveal();
        });
    });
}

void CommitSectionViewModel::prepareGeneratedContentReveal(const QString& message, const QString& body) {
    // Set first, because the field opacities follow generatedFieldOpacity_ only while this is
    // true.
    setIsRevealingGeneratedContent(true);
    setOpacities(0, 0, 1, instantly());
    setRevealedCommitMessage(message.isEmpty() ? std::nullopt : std::optional<QString>(message));
    setRevealedCommitBody(body.isEmpty() ? std::nullopt : std::optional<QString>(body));
    if (!message.isEmpty()) {
        // The curve is replaced before the setter, which signals at once and has the view read it.
        // The title overlay thus jumps to 0 above and fades in from there.
        opacityAnimation_ = easeOut(revealedTitleFadeDuration);
        setCommitMessageRevealOpacity(1);
    }
}

// Runs at the start of the reveal and again at the hand-off. With an empty start and the answer
// "Fix", the first run writes "Fix"; the second finds "Fix" instead of the empty start and changes
// nothing, so an edit to "Fix typo" survives.
void CommitSectionViewModel::applyGeneratedContent(const GeneratedTexts& texts) {
    // An editor typed into since the answer arrived keeps its text.
    if (commitMessage_ == texts.startingMessage) setCommitMessage(texts.message);
    if (commitBody_ == texts.startingBody) setCommitBody(texts.body);
}

// Besides filling the editors, this restores the resting state in full, since an earlier reveal
// may have been cancelled halfway with its overlays still up.
void CommitSectionViewModel::applyGeneratedContentWithoutReveal(const GeneratedTexts& texts) {
    applyGeneratedContent(texts);
    setIsRevealingGeneratedContent(false);
    setOpacities(1, 0, 1, instantly());
    setRevealedCommitMessage(std::nullopt);
    setRevealedCommitBody(std::nullopt);
}

void CommitSectionViewModel::completeGeneratedContentReveal(const GeneratedTexts& texts) {
    applyGeneratedContent(texts);
    // The editors rise to 1 while both overlays sink to 0. The revealing flag stays on, as the
    // editors' opacity comes from this timeline until the reset.
    setOpacities(1, 0, 0, easeOut(generatedTextHandoffDuration));
}

// Leaves the opacities alone: after a hand-off the body overlay stays at 0 until the next
// preparation or clearing sets it to 1.
void CommitSectionViewModel::resetGeneratedContentReveal() {
    setRevealedCommitMessage(std::nullopt);
    setRevealedCommitBody(std::nullopt);
    setIsRevealingGeneratedContent(false);
}

void CommitSectionViewModel::setOpacities(double field, double messageReveal, double bodyReveal,
                                          const DesignAnimation& animation) {
    // Stored before the three setters, because each signals immediately and the view picks its
    // animation at that moment. A value that stays the same sends no signal.
    opacityAnimation_ = animation;
    setGeneratedFieldOpacity(field);
    setCommitMessageRevealOpacity(messageReveal);
    setCommitBodyRevealOpacity(bodyReveal);
}

void CommitSectionViewModel::setRevealedCommitMessage(std::optional<QString> value) {
    if (assignIfChanged(revealedCommitMessage_, std::move(value))) emit revealedCommitMessageChanged();
}

void CommitSectionViewModel::setRevealedCommitBody(std::optional<QString> value) {
    if (assignIfChanged(revealedCommitBody_, std::move(value))) emit revealedCommitBodyChanged();
}

// The values passed here are just 0 and 1. The steps between belong to the view, which animates
// with opacityAnimation().
void CommitSectionViewModel::setGeneratedFieldOpacity(double value) {
    if (assignIfChanged(generatedFieldOpacity_, value)) emit generatedFieldOpacityChanged();
}

void CommitSectionViewModel::setCommitMessageRevealOpacity(double value) {
    if (assignIfChanged(commitMessageRevealOpacity_, value)) emit commitMessageRevealOpacityChanged();
}

void CommitSectionViewModel::setCommitBodyRevealOpacity(double value) {
    if (assignIfChanged(commitBodyRevealOpacity_, value)) emit commitBodyRevealOpacityChanged();
}

// This flag switches where both field opacities come from, so they can change with it even when no
// opacity setter signals.
void CommitSectionViewModel::setIsRevealingGeneratedContent(bool value) {
    if (assignIfChanged(isRevealingGeneratedContent_, value)) emit isRevealingGeneratedContentChanged();
}

}  // namespace nemora
