#pragma once

#include "Features/CommitList/BranchChipCell.h"
#include "Features/CommitList/BranchRowConfiguration.h"

#include <QStyledItemDelegate>

#include <optional>
#include <string>

namespace kelvane {
struct Commit;
}

namespace nemora {

class AvatarLoader;
class CommitTableModel;

// Paints the commit table's cells: the row's chip and badge, the author
// picture, and the message (title, then the body smaller and dimmer on the
// same line). No widget per row; the shown chip's frame goes to the popover
// controller as it is painted, for the pulse that finds it there.
class CommitTableDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit CommitTableDelegate(const CommitTableModel& model, QObject* parent = nullptr);

    // The one configuration every row's chips share.
    const BranchRowConfiguration& configuration() const { return config_; }
    void setConfiguration(BranchRowConfiguration config) { config_ = std::move(config); }
    void setPopoverOwner(std::optional<std::string> commitID) { popoverOwner_ = std::move(commitID); }
    // Without a loader the author column shows placeholders.
    void setAvatarLoader(AvatarLoader* loader) { avatars_ = loader; }

    BranchChipCell chipCell(int row, const QRect& cell, const QFont& font) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static QFont bodyFont(const QFont& base);

private:
    void paintMessage(QPainter& painter, const QStyleOptionViewItem& option, const kelvane::Commit& commit) const;

    const CommitTableModel& model_;
    BranchRowConfiguration config_;
    std::optional<std::string> popoverOwner_;
    AvatarLoader* avatars_ = nullptr;
};

}  // namespace nemora
