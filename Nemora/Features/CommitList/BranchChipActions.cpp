/*
 * Turns gestures on branch chips and commit rows into menus, checkouts and drags. A drag carries
 * its ref as text in the mime data; a drop reads that text back, weighs it against the
 * repository's current refs and a detached HEAD, and offers the resulting operation in a menu.
 * Every menu is shown through one helper that does not block and lets the menu delete itself on
 * closing. The latest drop menu and its operation are kept between calls, so that a newer drop can
 * close the older one first.
 */
#include "Features/CommitList/BranchChipActions.h"

#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Managers/BranchManager.h"
#include "Core/Managers/RefManager.h"
#include "DesignSystem/ColorResource.h"
#include "DesignSystem/Components/RefChipPainter.h"
#include "Features/CommitList/BranchDropMenu.h"
#include "Features/CommitList/BranchPopoverController.h"
#include "Features/CommitList/BranchRowConfiguration.h"
#include "Features/CommitList/CommitListViewModel.h"
#include "Features/CommitList/DraggedRef.h"
#include "Features/Confirmations/PendingConfirmationStore.h"
#include "Features/ContextMenus/CommitContextMenu.h"
#include "Features/ContextMenus/MenuBuilder.h"
#include "Features/ContextMenus/TagContextMenu.h"

#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace nemora {

namespace {

using kelvane::RefType;

// Tells the four deletions, of a branch or a tag, local or remote, from every other pending
// action, so that showChipMenu reports only these to onDeleteRequested.
bool isDelete(const PendingConfirmationAction& action) {
    using P = PendingConfirmationAction;
    return std::holds_alternative<P::DeleteBranch>(action.value) || std::holds_alternative<P::DeleteTag>(action.value) ||
           std::holds_alternative<P::DeleteRemoteBranch>(action.value) ||
           std::holds_alternative<P::DeleteRemoteTag>(action.value);
}

}  // namespace

BranchChipActions::BranchChipActions(CommitListViewModel& viewModel, PendingConfirmationStore& pending, QObject* parent)
    : QObject(parent), viewModel_(viewModel), pending_(pending) {}

// Null again once the menu has deleted itself, because the member is a QPointer.
QMenu* BranchChipActions::dropMenu() const {
    return dropMenu_;
}

std::optional<BranchDropOperation> BranchChipActions::dropOperation(const QMimeData* data,
                                                                    const kelvane::GitRef& target) const {
    if (!data || !data->hasText()) return std::nullopt;
    const RepositoryContext& context = viewModel_.repositorySession().context();
    const BranchManager& branches = context.branchManager();
    std::optional<std::string> detachedHead;
    // Set only while HEAD is detached. With a branch checked out the hash may be known too, but it
    // is not passed on.
    if (const auto& head = branches.currentBranchHash(); head && branches.isDetachedHead(*head)) detachedHead = head;
    return DraggedRef::operation(data->text(), target, context.refManager().refsByCommit(), detachedHead);
}

bool BranchChipActions::drop(const QMimeData* data, const kelvane::GitRef& target, const QPoint& globalPos,
                             QWidget* parent) {
    std::optional<BranchDropOperation> operation = dropOperation(data, target);
    if (!operation) return false;
    // Closing the old menu emits aboutToHide, and its handler clears pendingDrop_ while dropMenu_
    // still points to that menu. The close therefore has to come before the new operation is
    // stored, or it would wipe it.
    if (dropMenu_) dropMenu_->close();
    pendingDrop_ = operation;
    QMenu* menu = MenuBuilder::build(BranchDropMenu{*operation, &viewModel_.repositorySession()}.items(), parent);
    dropMenu_ = menu;
    // Choosing an item closes the menu at once; the action runs on.
    connect(menu, &QMenu::aboutToHide, this, [this, menu] {
        // A menu that has already been replaced must not clear the operation of its successor.
        if (dropMenu_ == menu) pendingDrop_.reset();
    });
    popup(menu, globalPos);
    return true;
}

void BranchChipActions::doubleClick(const BranchChipDisplay& chip, const BranchRowConfiguration& config) {
    const kelvane::GitRef& ref = chip.ref;
    // The type is checked as well as the name: a tag or remote branch that shares the current
    // branch's name still goes on to checkout. This return also leaves the popover as it is.
    if (ref.type == RefType::localBranch && config.currentBranchName && *config.currentBranchName == ref.name) return;
    if (auto confirmation = config.checkout(ref, AnalyticsSource::button)) pending_.pend(*confirmation);
    viewModel_.popover().setState(std::nullopt);
}

// Listens to the pending store for as long as the menu exists: the menu is the connection's
// context object, so deleting it ends the connection. The ref and the callback are captured by
// copy, because chip and config are only references that may be gone when the signal comes.
QMenu* BranchChipActions::showChipMenu(const BranchChipDisplay& chip, const std::string& commitID,
                                       const BranchRowConfiguration& config, const QPoint& globalPos,
                                       QWidget* parent) {
    RepositorySession* session = &viewModel_.repositorySession();
    std::vector<MenuItem> items;
    if (chip.ref.type == RefType::tag) {
        items = TagContextMenu{chip.ref, config.currentBranchName.value_or(std::string()), session, pending_}.items();
    } else {
        const CommitContext context =
            config.resolveCommitContext(commitID, CommitContextSource{CommitContextSource::BranchChip{chip.ref}});
        items = CommitContextMenu{context, session, pending_}.items();
    }
    QMenu* menu = MenuBuilder::build(items, parent);
    // A delete of this chip keeps its popover open until the question is answered.
    connect(&pending_, &PendingConfirmationStore::valueChanged, menu,
            [this, ref = chip.ref, onDelete = config.onDeleteRequested] {
                const auto& value = pending_.value();
                if (value && isDelete(*value) && onDelete) onDelete(ref);
            });
    return popup(menu, globalPos);
}

// Resolves the context from the commit alone, with no chip as its source, and does not listen for
// deletions as showChipMenu does.
QMenu* BranchChipActions::showRowMenu(const std::string& commitID, const QPoint& globalPos, QWidget* parent) {
    const CommitContext context = viewModel_.resolveCommitContext(commitID);
    QMenu* menu = MenuBuilder::build(CommitContextMenu{context, &viewModel_.repositorySession(), pending_}.items(), parent);
    return popup(menu, globalPos);
}

// Returns while the menu is still open. The pointer is good only until the menu closes and deletes
// itself, so a caller that keeps it needs a guarded one, as dropMenu_ is.
QMenu* BranchChipActions::popup(QMenu* menu, const QPoint& globalPos) {
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
    return menu;
}

void BranchChipActions::startDrag(const BranchChipDisplay& chip, bool isCurrent, QWidget* source) {
    RefChipPainter::Chip look;
    look.ref = chip.ref;
    look.isSynced = chip.isSynced;
    look.style = isCurrent ? RefChipPainter::Style::checkedOut : RefChipPainter::Style::regular;
    look.backgroundStyle = RefChipPainter::BackgroundStyle::solid;
    look.accentColor = ColorResource::accent(source->palette());
    look.isDark = ColorResource::isDark(source->palette());
    // The extra height leaves room for the shadow below the chip. The paint call takes it off
    // again, so the chip itself keeps its hinted size.
    const QSize size = RefChipPainter::sizeHint(look, source->font()) + QSize(0, RefChipPainter::shadowOffset);
    const qreal scale = source->devicePixelRatioF();
    // The pixmap is sized in device pixels: a logical 80 x 22 at a ratio of 2 gives 160 x 44.
    // Setting the ratio on it lets the painting below go on in logical units.
    QPixmap preview(size * scale);
    preview.setDevicePixelRatio(scale);
    preview.fill(Qt::transparent);
    {
        // The enclosing block ends the painter before the pixmap is handed to the drag.
        QPainter painter(&preview);
        painter.setFont(source->font());
        RefChipPainter::paint(painter, QRect(QPoint(0, 0), size - QSize(0, RefChipPainter::shadowOffset)), look,
                              source->palette());
    }
    auto* data = new QMimeData;
    // This text is what dropOperation hands to DraggedRef::operation on the receiving side, so the
    // two formats must change together.
    data->setText(DraggedRef::payload(chip.ref));
    auto* drag = new QDrag(source);
    // The drag takes ownership of the mime data, and Qt disposes of the drag itself after exec.
    drag->setMimeData(data);
    drag->setPixmap(preview);
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

}  // namespace nemora
