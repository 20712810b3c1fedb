#pragma once

#include "Core/Utilities/Clock.h"
#include "DesignSystem/ClockedTransition.h"
#include "DesignSystem/Tables/HoverTableView.h"

#include <optional>

namespace nemora {

class BranchChipActions;
class CommitListViewModel;
class CommitTableDelegate;
class CommitTableModel;
struct BranchChipCell;

// The commit table: 24-point rows of chips, author pictures and messages.
// Hovering a row's chip opens the branch popover (unless one is open, or the
// rows are moving under a still pointer because of a scroll); the chip is
// dragged, takes drops, opens its menu and checks out on a double click.
// The pulse of a finished push or pull is drawn over the rows.
class CommitTableView : public HoverTableView {
    Q_OBJECT

public:
    static constexpr int branchColumnWidth = 280;
    static constexpr int branchColumnMinimum = 240;
    static constexpr int branchColumnMaximum = 420;
    static constexpr int avatarColumnWidth = 22;

    CommitTableView(CommitListViewModel& viewModel, CommitTableModel& model, BranchChipActions& actions, Clock& clock,
                    QWidget* parent = nullptr);

    CommitTableDelegate& chipDelegate() const { return *delegate_; }
    // The chip cell of a row as painted now.
    BranchChipCell chipCellAt(int row) const;
    // Lays the columns out again (after the author column came or went).
    void layoutColumns();
    // A wheel event moved or is about to move the rows: hovering opens
    // nothing until the pointer itself moves.
    void noteScrolling(const QPoint& globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The row whose shown chip is under a viewport point, or -1.
    int chipRowAt(const QPoint& point) const;
    void hover(const QPoint& point, const QPoint& globalPos);
    bool acceptsDrop(QDropEvent* event) const;

    CommitListViewModel& viewModel_;
    CommitTableModel& model_;
    BranchChipActions& actions_;
    CommitTableDelegate* delegate_;
    ClockedTransition pulse_;
    std::optional<QPoint> scrollPointer_;
    std::optional<QPoint> pressPoint_;
    int pressedChipRow_ = -1;
};

}  // namespace nemora
