/*
 * Draws the cells straight from the model's rows: the selection background first, then chip,
 * picture or message by column kind. The configuration, popover owner and avatar loader are set
 * from outside and read at the next paint; their setters request no repaint. The model is held by
 * reference and must outlive the delegate.
 */
#include "Features/CommitList/CommitTableDelegate.h"

#include "Core/Utilities/VisibleText.h"
#include "DesignSystem/Components/AvatarLoader.h"
#include "DesignSystem/Components/CommitIconPainter.h"
#include "DesignSystem/ViewEnvironment.h"
#include "Features/CommitList/CommitTableModel.h"

#include <QPainter>
#include <QWidget>

namespace nemora {

namespace {

constexpr int textPadding = 6;

}  // namespace

CommitTableDelegate::CommitTableDelegate(const CommitTableModel& model, QObject* parent)
    : QStyledItemDelegate(parent), model_(model) {}

QFont CommitTableDelegate::bodyFont(const QFont& base) {
    // A base of 13 points gives 11.
    QFont font = base;
    // The subheadline size.
    font.setPointSizeF(base.pointSizeF() * 11.0 / 13.0);
    return font;
}

BranchChipCell CommitTableDelegate::chipCell(int row, const QRect& cell, const QFont& font) const {
    const CommitTableRow& tableRow = model_.row(row);
    // Compared by commit id, not row number, so the popover stays with its commit when rows are
    // inserted above it.
    const bool owns = popoverOwner_ && *popoverOwner_ == tableRow.id();
    return BranchChipCell::make(tableRow, config_, owns, cell, font);
}

void CommitTableDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= model_.rowCount()) return;
    const QPalette& palette = option.palette;
    if (option.state & QStyle::State_Selected) {
        const bool active = option.state & QStyle::State_Active;
        // The palette's inactive group marks the selection while the window is not the active one.
        painter->fillRect(option.rect, palette.color(active ? QPalette::Active : QPalette::Inactive, QPalette::Highlight));
    }
    const CommitTableRow& row = model_.row(index.row());
    // The app's accent, not the selection colour: on many desktop themes that
    // is a pale tint, under which the chips' white names vanish.
    const QColor accent = ViewEnvironment::appAccentColor(option.widget);
    switch (model_.columnKind(index.column())) {
    case CommitTableModel::Column::branch: {
        const BranchChipCell cell = chipCell(index.row(), option.rect, option.font);
        painter->save();
        painter->setFont(option.font);
        cell.paint(*painter, palette, accent);
        painter->restore();
        // The frame is reported only when a chip was drawn, a callback is set and there is a
        // widget to map its position to the screen.
        if (cell.shown && config_.onRefFrameChange && option.widget) {
            const QRect global(option.widget->mapToGlobal(cell.chipRect.topLeft()), cell.chipRect.size());
            config_.onRefFrameChange(cell.shown->ref, QRectF(global));
        }
        break;
    }
    case CommitTableModel::Column::avatar: {
        const kelvane::Commit& commit = *row.commit;
        const auto kind = CommitIconPainter::kind(row.payload.isStashCommit, commit.isMerge());
        std::optional<QImage> picture;
        // A picture is requested only for the avatar kind, so stash and merge icons cost no
        // lookup. Without a loader or an image, picture stays empty and the painter gets no image.
        if (kind == CommitIconPainter::Kind::avatar && avatars_) {
            picture = avatars_->image(QString::fromStdString(commit.author.email));
        }
        CommitIconPainter::paint(*painter, option.rect, kind, accent, picture);
        break;
    }
    case CommitTableModel::Column::message: paintMessage(*painter, option, *row.commit); break;
    }
}

void CommitTableDelegate::paintMessage(QPainter& painter, const QStyleOptionViewItem& option,
                                       const kelvane::Commit& commit) const {
    // Six pixels go on either side: a cell 200 wide leaves 188 for text, and one of 12 or less
    // draws nothing.
    const QRect area = option.rect.adjusted(textPadding, 0, -textPadding, 0);
    if (area.width() <= 0) return;
    painter.save();
    painter.setFont(option.font);
    painter.setPen(option.palette.color(QPalette::Text));
    const QFontMetrics titleMetrics(option.font);
    const QString title = visibleText(QString::fromStdString(commit.title));
    const QString shownTitle = titleMetrics.elidedText(title, Qt::ElideRight, area.width());
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownTitle);
    const int used = titleMetrics.horizontalAdvance(shownTitle);
    // The body appears only behind a complete title. In an area of 188, a title 120 wide leaves
    // the body 68, starting at 120; an elided title leaves it out.
    if (!commit.body.empty() && shownTitle == title && used < area.width()) {
        const QFont font = bodyFont(option.font);
        const QFontMetrics bodyMetrics(font);
        // simplified() folds line breaks and runs of blanks into single spaces, so a long body
        // fits one line. The two-space gap is added afterwards because simplified() would strip
        // it.
        QString body = QStringLiteral("  ") + visibleText(QString::fromStdString(commit.body).simplified());
        const QRect rest(area.left() + used, area.top(), area.width() - used, area.height());
        body = bodyMetrics.elidedText(body, Qt::ElideRight, rest.width());
        painter.setFont(font);
        painter.setPen(option.palette.color(QPalette::PlaceholderText));
        painter.drawText(rest, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, body);
    }
    painter.restore();
}

QSize CommitTableDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    Q_UNUSED(index);
    // The height is the model's constant and does not depend on the text, so no commit has to be
    // measured.
    return QSize(option.rect.width(), CommitTableModel::rowHeight);
}

}  // namespace nemora
