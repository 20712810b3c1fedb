#pragma once

#include "Features/Diff/SectionedDiffTableCoordinator.h"

#include <QPointer>
#include <QWidget>

namespace nemora {

class DiffViewModel;
class FileOpening;
class PaneDivider;
class ScrollSyncGroup;
class SectionedDiffTableView;

// The diff tables of the selected file: one unified table, or the old and
// new sides next to each other, scrolling as one. Rows come from the diff
// view model and follow its hunks and the selection; the line button and
// the hunk buttons run the model's actions.
class SectionedDiffView : public QWidget {
    Q_OBJECT

public:
    // The view model and the opener outlive the view.
    SectionedDiffView(DiffViewModel& viewModel, FileOpening* opener, QWidget* parent = nullptr);
    ~SectionedDiffView() override;

    bool isSplitView() const { return isSplitView_; }
    // Rebuilds the tables from the same hunks.
    void setSplitView(bool split);
    void setTopInset(int inset);

    // The line action for the selected file: stage on a changed unstaged
    // file, unstage on a staged one, none for untracked and committed files
    // or no selection.
    SectionedDiffTableCoordinator::LineAction lineAction() const;

    // The line between the split panes; none in the unified view.
    PaneDivider* divider() const { return divider_; }
    ScrollSyncGroup& syncGroup() const { return *syncGroup_; }

    // Hands the view model's current hunks and selection to the tables.
    void refresh();

private:
    void rebuild();
    void update(SectionedDiffTableView& table) const;

    DiffViewModel& viewModel_;
    FileOpening* opener_;
    ScrollSyncGroup* syncGroup_;
    bool isSplitView_ = false;
    int topInset_ = 0;
    QWidget* content_ = nullptr;
    SectionedDiffTableView* unified_ = nullptr;
    SectionedDiffTableView* left_ = nullptr;
    PaneDivider* divider_ = nullptr;
    SectionedDiffTableView* right_ = nullptr;
};

}  // namespace nemora
