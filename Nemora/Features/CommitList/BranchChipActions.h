#pragma once

#include "Core/Domain/BranchChipDisplay.h"
#include "Features/CommitList/BranchDropOperation.h"

#include <kelvane/Models/GitRef.h>

#include <QObject>
#include <QPointer>

#include <optional>
#include <string>

class QMenu;
class QMimeData;
class QPoint;
class QWidget;

namespace nemora {

class CommitListViewModel;
class PendingConfirmationStore;
struct BranchRowConfiguration;

// What a branch chip does, in a row or in the popover: its double click,
// its context menu, the drag it starts and the drops it takes. Destructive
// choices go to the window's pending confirmation; a drop opens one menu at
// a time, a newer drop replacing it. GUI thread; the view model outlives it.
class BranchChipActions : public QObject {
    Q_OBJECT

public:
    BranchChipActions(CommitListViewModel& viewModel, PendingConfirmationStore& pending, QObject* parent = nullptr);

    // What dropping `data` on `target` would offer; none is refused.
    std::optional<BranchDropOperation> dropOperation(const QMimeData* data, const kelvane::GitRef& target) const;
    // Opens the drop menu at `globalPos`; false when the drop is refused.
    bool drop(const QMimeData* data, const kelvane::GitRef& target, const QPoint& globalPos, QWidget* parent);
    // The open drop menu and its drop, while shown.
    QMenu* dropMenu() const;
    const std::optional<BranchDropOperation>& pendingDrop() const { return pendingDrop_; }

    // Checks the chip's branch out (or stores the question the rule asks)
    // and closes the popover; the current branch's own chip does nothing.
    void doubleClick(const BranchChipDisplay& chip, const BranchRowConfiguration& config);
    // A tag's menu for a tag chip, else the commit's menu with the chip as
    // its source. A delete chosen there pins the popover first.
    QMenu* showChipMenu(const BranchChipDisplay& chip, const std::string& commitID,
                        const BranchRowConfiguration& config, const QPoint& globalPos, QWidget* parent);
    QMenu* showRowMenu(const std::string& commitID, const QPoint& globalPos, QWidget* parent);
    // Runs the drag of a chip to its end (a nested event loop, as every drag).
    void startDrag(const BranchChipDisplay& chip, bool isCurrent, QWidget* source);

private:
    QMenu* popup(QMenu* menu, const QPoint& globalPos);

    CommitListViewModel& viewModel_;
    PendingConfirmationStore& pending_;
    QPointer<QMenu> dropMenu_;
    std::optional<BranchDropOperation> pendingDrop_;
};

}  // namespace nemora
