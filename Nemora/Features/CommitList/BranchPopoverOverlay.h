#pragma once

#include "Core/Domain/BranchChipDisplay.h"
#include "Core/Utilities/Clock.h"
#include "DesignSystem/ClockedTransition.h"
#include "Features/CommitList/BranchRowConfiguration.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nemora {

class BranchChipActions;
class CommitListViewModel;

// The branch popover: every chip of one commit in a glass panel whose
// top-left corner lies on the row's chip, a frameless child of the table's
// viewport. It follows the controller's state; leaving it closes it unless
// it is pinned. Its chips act like the row's: drag, drop, double click,
// menu. With more than one chip it grows from 30 % of its height and the
// chips fade in just after. A close the controller animates fades it out,
// inert to the pointer meanwhile; any other close hides it at once.
class BranchPopoverOverlay : public QWidget {
    Q_OBJECT

public:
    static constexpr int padding = 6;
    static constexpr int spacing = 6;
    static constexpr qreal cornerRadius = 12;

    BranchPopoverOverlay(CommitListViewModel& viewModel, BranchChipActions& actions, Clock& clock,
                         QWidget* viewport);

    // The chips listed now, with their frames in this widget.
    const std::vector<BranchChipDisplay>& chips() const { return chips_; }
    QRect chipRect(int index) const;
    int chipAt(const QPoint& point) const;
    // Re-reads the controller's state (open, moved, closed).
    void sync();

protected:
    void paintEvent(QPaintEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    BranchRowConfiguration configuration() const;
    void reportChipFrames();
    void fadeOut(const DesignAnimation& animation);
    void stopFading();
    void clearAndHide();
    bool acceptsDrop(QDropEvent* event) const;

    CommitListViewModel& viewModel_;
    BranchChipActions& actions_;
    std::optional<std::string> commitID_;
    std::vector<BranchChipDisplay> chips_;
    std::vector<QSize> chipSizes_;
    ClockedTransition grow_;
    ClockedTransition reveal_;
    Clock& clock_;
    std::unique_ptr<ClockedTransition> fade_;
    std::optional<QPoint> pressPoint_;
    int pressedChip_ = -1;
};

}  // namespace nemora
