#pragma once

#include "Core/Utilities/Clock.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QShortcut;
class QVariantAnimation;

namespace nemora {

class AppSettings;
class CommitSectionViewModel;
class CommitVerbosityPopover;
class GeneratedTextReveal;
class HiddenShortcut;
class PrimaryButton;
class RainbowStroke;
class SecondaryButton;
class ShimmeringSkeletonLines;
struct DesignAnimation;

// The commit composer: a one-line title and a body, each with its
// placeholder, its skeleton while a message is being written and the
// revealed generated text over it, above a bar of buttons that compose,
// set the verbosity and commit, or continue, skip or abort a stopped
// operation. Ctrl+C composes and Ctrl+V commits (Ctrl+Shift+V commits and
// pushes) while the focus is under `shortcutScope`, but never from a text
// field, where those keys copy and paste; from the fields Ctrl+Return
// commits and Ctrl+Shift+Return commits and pushes.
class CommitSectionView : public QWidget {
    Q_OBJECT

public:
    // `shortcutScope` defaults to the composer itself; the model must
    // outlive the view.
    CommitSectionView(CommitSectionViewModel& viewModel, AppSettings& settings, Clock& clock = Clock::steady(),
                      QWidget* shortcutScope = nullptr, QWidget* parent = nullptr);
    ~CommitSectionView() override;

    QLabel* revealedTitle() const { return revealedTitle_; }
    CommitVerbosityPopover* verbosityPopover() const { return popover_; }

    // The gauge symbol for a verbosity level from 1 to 3.
    static QString verbosityIcon(int level);

protected:
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildEditor(Clock& clock);
    void buildActionBar(Clock& clock);
    void buildShortcuts(QWidget* scope);
    void setShiftCommandPressed(bool pressed);

    void refreshTitle();
    void refreshBody();
    void refreshLayers();
    void refreshControls();
    void refreshRevealedBody();
    void refreshOpacities();
    void fade(QWidget* widget, double target, const DesignAnimation& animation);

    void startCompose();
    void startCommit();
    void startCommitAndPush();

    CommitSectionViewModel& viewModel_;
    AppSettings& settings_;
    Clock& clock_;

    QLineEdit* title_ = nullptr;
    QPlainTextEdit* body_ = nullptr;
    QWidget* bodyArea_ = nullptr;
    ShimmeringSkeletonLines* titleSkeleton_ = nullptr;
    ShimmeringSkeletonLines* bodySkeleton_ = nullptr;
    QLabel* revealedTitle_ = nullptr;
    GeneratedTextReveal* revealedBody_ = nullptr;

    PrimaryButton* compose_ = nullptr;
    PrimaryButton* commit_ = nullptr;
    SecondaryButton* verbosity_ = nullptr;
    PrimaryButton* skip_ = nullptr;
    PrimaryButton* continue_ = nullptr;
    PrimaryButton* abort_ = nullptr;
    RainbowStroke* stroke_ = nullptr;
    CommitVerbosityPopover* popover_ = nullptr;

    HiddenShortcut* composeKey_ = nullptr;
    HiddenShortcut* commitKey_ = nullptr;
    HiddenShortcut* commitAndPushKey_ = nullptr;
    QShortcut* commitFromFields_ = nullptr;
    QShortcut* commitAndPushFromFields_ = nullptr;

    bool isShiftCommandPressed_ = false;
    bool applyingModel_ = false;
};

}  // namespace nemora
