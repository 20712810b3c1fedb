#pragma once

#include "Core/Services/Analytics/AnalyticsSource.h"
#include "Core/Utilities/Cancellation.h"
#include "Core/Utilities/Clock.h"
#include "DesignSystem/DesignAnimation.h"
#include "Features/WorkingTree/CommitComposing.h"

#include <kelvane/Models/ConflictOperation.h>

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace nemora {

class AnalyticsReporting;
class AuthenticationRequesting;
class CommitMessageGeneratorProtocol;
class ErrorReporting;
class RepositoryActions;
class RepositoryContext;
class RepositorySession;
class RepositoryUIState;
class SignInPrompt;
struct CommitMessage;

// The commit composer: the title and body being written, the commit (and
// commit-and-push) of the staged changes, the continue, skip and abort steps
// of a stopped merge, cherry-pick, revert or rebase, and the generated message
// with its timed reveal over the editors. One per open repository; GUI thread.
class CommitSectionViewModel : public CommitComposing {
    Q_OBJECT

public:
    using VerbosityProvider = std::function<int()>;

    // Length of the cross-fade from the revealed text to the editors.
    static constexpr double generatedTextHandoffDuration = 0.18;
    // The revealed title fades in over this long.
    static constexpr double revealedTitleFadeDuration = 0.22;
    // Left after the body's reveal before the hand-off starts.
    static constexpr double handoffDelay = 0.12;
    // From the hand-off to the end of the reveal; just under the fade's 200 ms
    // so the editors are settled when the overlays go.
    static constexpr Clock::Duration revealResetDelay{199};

    // Without a generator the application's own is made. The session (and its
    // sign-in prompt) must outlive the model.
    CommitSectionViewModel(RepositorySession& session, std::shared_ptr<CommitMessageGeneratorProtocol> generator,
                           VerbosityProvider verbosityProvider, Clock& clock = Clock::steady(),
                           QObject* parent = nullptr);
    ~CommitSectionViewModel() override;

    // Where the failures of steps started from the composer's buttons go.
    ErrorReporting& errorReporter() const { return errorReporter_; }

    // The title is always one line: pasted line breaks become single spaces.
    const QString& commitMessage() const { return commitMessage_; }
    void setCommitMessage(const QString& text);
    bool isCommitMessageEmpty() const { return isCommitMessageEmpty_; }
    // The body, exactly as typed.
    const QString& commitBody() const { return commitBody_; }
    void setCommitBody(const QString& text);

    QCoro::Task<void> commit(AnalyticsSource source);
    // Pushes only after the commit succeeded, with the composition already empty.
    QCoro::Task<void> commitAndPush(AnalyticsSource source);
    QCoro::Task<void> continueOperation(AnalyticsSource source);
    QCoro::Task<void> abortOperation(AnalyticsSource source);
    QCoro::Task<void> skipOperation(AnalyticsSource source);

    // Empties title and body and ends any reveal, from whatever state.
    void clearComposition() override;
    // After a stash apply stopped on conflicts, an empty title takes the
    // stash's message (without its hash), or a generic one.
    void prepopulateForStashConflictIfNeeded(bool isStashConflict, const std::optional<QString>& stashMessage) override;

    // Writes a message for the staged diff and reveals it. Never throws:
    // failures are tracked and shown here, cancellations end silently.
    QCoro::Task<void> generateCommitMessage(AnalyticsSource source);
    // Stops the reveal's timeline where it is; the editors already hold the text.
    void cancelReveal();

    // The reveal: texts drawn over the editors, and the opacities of the
    // editors and of the two overlays. opacityAnimation() tells how the view
    // moves to an opacity at the moment its change is signalled.
    const std::optional<QString>& revealedCommitMessage() const { return revealedCommitMessage_; }
    const std::optional<QString>& revealedCommitBody() const { return revealedCommitBody_; }
    double commitMessageRevealOpacity() const { return commitMessageRevealOpacity_; }
    double commitBodyRevealOpacity() const { return commitBodyRevealOpacity_; }
    bool isRevealingGeneratedContent() const { return isRevealingGeneratedContent_; }
    const DesignAnimation& opacityAnimation() const { return opacityAnimation_; }
    double commitMessageFieldOpacity() const;
    double commitBodyFieldOpacity() const;

    // Read from the generator and the repository on every call;
    // repositoryStateChanged() says when to read again.
    bool isResponding() const;
    int stagedCount() const;
    std::optional<kelvane::ConflictOperation> currentOperation() const;
    bool showCommitUI() const { return !currentOperation(); }
    bool canContinueOperation() const;
    bool canContinueStop() const;
    // False while the batch-resolution sheet offers the continue step itself.
    bool showsContinueOperation() const;
    // Skip is for every operation but a merge, and only while continuing is not
    // possible or would make an empty commit.
    bool showsSkipOperation() const;

    static QString continueButtonTitle(kelvane::ConflictOperation operation);
    static QString abortButtonTitle(kelvane::ConflictOperation operation);

signals:
    void commitMessageChanged();
    void isCommitMessageEmptyChanged();
    void commitBodyChanged();
    void revealedCommitMessageChanged();
    void revealedCommitBodyChanged();
    void generatedFieldOpacityChanged();
    void commitMessageRevealOpacityChanged();
    void commitBodyRevealOpacityChanged();
    void isRevealingGeneratedContentChanged();
    void isRespondingChanged();
    void repositoryStateChanged();

private:
    struct GeneratedTexts {
        QString message;
        QString body;
        QString startingMessage;
        QString startingBody;
    };

    QCoro::Task<void> performCommit(bool alwaysPush, AnalyticsSource source);
    QCoro::Task<std::string> changeDiff();
    QStringList recentCommitTitles() const;
    void handleGenerationFailure(const std::exception_ptr& error);

    void revealGeneratedCommitContent(const CommitMessage& answer);
    void prepareGeneratedContentReveal(const QString& message, const QString& body);
    void applyGeneratedContent(const GeneratedTexts& texts);
    void applyGeneratedContentWithoutReveal(const GeneratedTexts& texts);
    void completeGeneratedContentReveal(const GeneratedTexts& texts);
    void resetGeneratedContentReveal();
    void setOpacities(double field, double messageReveal, double bodyReveal, const DesignAnimation& animation);

    void setRevealedCommitMessage(std::optional<QString> value);
    void setRevealedCommitBody(std::optional<QString> value);
    void setGeneratedFieldOpacity(double value);
    void setCommitMessageRevealOpacity(double value);
    void setCommitBodyRevealOpacity(double value);
    void setIsRevealingGeneratedContent(bool value);
    void observeBatchResolve();

    RepositoryContext& context_;
    RepositoryActions& actions_;
    RepositoryUIState& uiState_;
    ErrorReporting& errorReporter_;
    AnalyticsReporting& analyticsReporter_;
    AuthenticationRequesting& authenticationRequester_;
    SignInPrompt& signInPrompt_;
    std::shared_ptr<CommitMessageGeneratorProtocol> commitGenerator_;
    VerbosityProvider verbosityProvider_;
    Clock& clock_;

    // True from a commit's start until git has answered.
    bool isCommitting_ = false;
    // The running reveal timeline; cancelled, it ends at its next step.
    std::optional<base::CancellationToken> revealTask_;
    // Cancelled when the model goes: its generator request is no longer wanted.
    base::CancellationToken lifetime_;
    QMetaObject::Connection batchResolveConnection_;
    QMetaObject::Connection batchResolvePhaseConnection_;

    QString commitMessage_;
    bool isCommitMessageEmpty_ = true;
    QString commitBody_;
    std::optional<QString> revealedCommitMessage_;
    std::optional<QString> revealedCommitBody_;
    double generatedFieldOpacity_ = 1;
    double commitMessageRevealOpacity_ = 0;
    double commitBodyRevealOpacity_ = 1;
    bool isRevealingGeneratedContent_ = false;
    DesignAnimation opacityAnimation_;
};

}  // namespace nemora
