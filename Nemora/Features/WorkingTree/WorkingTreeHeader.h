#pragma once

#include "Core/Services/Analytics/AnalyticsSource.h"
#include "DesignSystem/ConfirmationDialog.h"
#include "Features/WorkingTree/WorkingTreeHeaderContent.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;

namespace nemora {

class HiddenShortcut;
class LineStatsView;
class ModifierKeyMonitor;
class SecondaryButton;
class WorkingTreeViewModel;

// The line above the unstaged list: the tree's state on the left, and
// while no operation runs the stash and discard buttons. Both act on the
// unstaged changes, or on all changes while Alt is held; Ctrl+Backspace
// asks to discard everything. The discard confirmation fixes its scope
// when it opens: what it says is what confirming does.
class WorkingTreeHeader : public QWidget {
    Q_OBJECT

public:
    explicit WorkingTreeHeader(WorkingTreeViewModel& viewModel, QWidget* parent = nullptr);
    ~WorkingTreeHeader() override;

    void setInput(const WorkingTreeHeaderContent::Input& input);
    const WorkingTreeHeaderContent& content() const { return content_; }

    bool isOptionPressed() const { return isOptionPressed_; }
    bool isAllVariant() const { return isOptionPressed_ || forceDiscardAll_; }
    bool isButtonDisabled() const;

    // The button's own action: a click or Ctrl+Shift+D.
    void toggleDiscard();
    // Ctrl+Backspace.
    void askToDiscardAll();
    void stash();

signals:
    // A discard finished and the tree was read again.
    void discardFinished();

private:
    void buildLayout();
    void setUpStashButton();
    void setUpDiscardButton();
    void followOptionKey();
    void observeViewModel();
    void setOptionPressed(bool pressed);
    void refresh();
    void refreshButtons();
    void showDialogIfAsked();
    void closeDialog();
    void resetState();

    QCoro::Task<void> discard(bool all, AnalyticsSource source);

    WorkingTreeViewModel& viewModel_;
    WorkingTreeHeaderContent::Input input_;
    WorkingTreeHeaderContent content_;

    bool isOptionPressed_ = false;
    bool forceDiscardAll_ = false;
    AnalyticsSource discardSource_ = AnalyticsSource::button;
    std::optional<bool> dialogScope_;

    QLabel* detachedLabel_;
    QLabel* stateLabel_;
    QWidget* rebaseRow_;
    QLabel* rebaseHeadPill_;
    QLabel* rebaseOntoPill_;
    LineStatsView* lineStats_;
    SecondaryButton* stashButton_;
    SecondaryButton* discardButton_;
    HiddenShortcut* discardAllShortcut_;
    QPointer<ConfirmationDialog> dialog_;
};

}  // namespace nemora
