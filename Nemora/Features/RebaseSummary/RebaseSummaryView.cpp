/*
 * Builds a dialog around one tree of commits and their patch lines. setSummary() turns each entry
 * into a top-level item and, where the entry can unfold, each parsed patch line into a child,
 * storing what painting needs under custom item roles. SummaryDelegate reads those roles back and
 * draws both sorts of row itself. The click and cursor handlers look only at whether an item has
 * children, so the choice made while filling decides what unfolds. Filling needs the subtitle and
 * the tree, so the constructor creates both before it calls setSummary().
 */
#include "Features/RebaseSummary/RebaseSummaryView.h"

#include "Core/Utilities/Localized.h"
#include "DesignSystem/Components/SecondaryButton.h"
#include "DesignSystem/DesignKit.h"
#include "DesignSystem/PlainLabel.h"
#include "Features/RebaseSummary/RangeDiffPatchLine.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace nemora {

namespace {

using Change = kelvane::RangeDiffEntry::Change;
using Kind = RangeDiffPatchLine::Kind;

// isPatchLineRole tells the delegate which other roles to read: changeRole and hashRole are set on
// entry rows, lineKindRole on patch lines. The subject or the line's text travels as the normal
// display text.
enum Role {
    isPatchLineRole = Qt::UserRole + 1,
    changeRole,
    hashRole,
    lineKindRole,
};


QString changeTitle(Change change) {
    switch (change) {
    case Change::unchanged: return Localized(QStringLiteral("rebaseSummary.change.unchanged"));
    case Change::modified: return Localized(QStringLiteral("rebaseSummary.change.modified"));
    case Change::removed: return Localized(QStringLiteral("rebaseSummary.change.removed"));
    case Change::added: return Localized(QStringLiteral("rebaseSummary.change.added"));
    }
    // Reached only by a value outside the enum; the badge then has no text.
    return {};
}

QColor changeColor(Change change, const QPalette& palette) {
    switch (change) {
    case Change::modified: return DesignKit::Color::orange(palette);
    case Change::removed: return DesignKit::Color::red(palette);
    case Change::added: return DesignKit::Color::green(palette);
    case Change::unchanged: break;
    }
    // Unchanged entries share this muted colour with values outside the enum.
    return palette.color(QPalette::PlaceholderText);
}

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(alpha);
    return color;
}

// Takes the family from the system's fixed font but the size from `base`, so hashes and patch
// lines match the text around them.
QFont monospaced(const QFont& base) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(base.pointSizeF());
    return font;
}

// Paints the entry rows (badge, hashes, subject) and the patch lines (their
// colours across the whole width) of the summary's one list.
class SummaryDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (index.data(isPatchLineRole).toBool()) {
            return {0, QFontMetrics(monospaced(option.font)).height() + 2};
        }
        return {0, option.fontMetrics.height() + 12};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The painter is shared by all rows, so its pen, brush, font and render hint are put back
        // after each one.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (index.data(isPatchLineRole).toBool()) {
            paintLine(painter, option, index);
        } else {
            paintEntry(painter, option, index);
        }
        painter->restore();
    }

private:
    // Draws in layers: a faint neutral tint on every patch line, then a red or green tint for
    // removed and added lines, then the text. Lines of the commitRemoves and commitAdds kinds get
    // only a paler text colour, which keeps them apart from the fully tinted ones.
    static void paintLine(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) {
        const auto kind = static_cast<Kind>(index.data(lineKindRole).toInt());
        const QPalette& palette = option.palette;
        QColor foreground = palette.color(QPalette::Text);
        QColor background = Qt::transparent;
        const QColor summaryRed = DesignKit::Color::red(palette);
        const QColor summaryGreen = DesignKit::Color::green(palette);
        switch (kind) {
        case Kind::removed: foreground = summaryRed; background = withAlpha(summaryRed, 0.12); break;
        case Kind::added: foreground = summaryGreen; background = withAlpha(summaryGreen, 0.12); break;
        case Kind::commitRemoves: foreground = withAlpha(summaryRed, 0.7); break;
        case Kind::commitAdds: foreground = withAlpha(summaryGreen, 0.7); break;
        case Kind::hunkHeader: foreground = palette.color(QPalette::PlaceholderText); break;
        case Kind::context: break;
        }
        painter->fillRect(option.rect, withAlpha(palette.color(QPalette::WindowText), 0.08));
        // Still transparent unless the switch chose a tint, so the other kinds keep just the
        // neutral layer.
        if (background.alpha() > 0) painter->fillRect(option.rect, background);
        painter->setFont(monospaced(option.font));
        painter->setPen(foreground);
        const QString text = index.data(Qt::DisplayRole).toString();
        // An empty line keeps its height through one space.
        painter->drawText(option.rect.adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          text.isEmpty() ? QStringLiteral(" ") : text);
    }

    // Lays the row out from left to right; `rest` is the space still free, and its left edge moves
    // past each part drawn. In a row 400 wide starting at 0, a title 50 wide makes a badge 62 wide
    // that ends at pixel 61, so the hashes start at 69. If they are 60 wide, the subject starts at
    // 137 and is cut to the remaining 263 pixels.
    static void paintEntry(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) {
        const auto change = static_cast<Change>(index.data(changeRole).toInt());
        const QPalette& palette = option.palette;
        QRect rest = option.rect;

        QFont badgeFont = option.font;
        badgeFont.setBold(true);
        badgeFont.setPointSizeF(badgeFont.pointSizeF() - 2);
        const QString title = changeTitle(change);
        const QFontMetrics badgeMetrics(badgeFont);
        const int badgeHeight = badgeMetrics.height() + 4;
        // The 1 makes up for center() rounding down. In a row 28 high starting at 0 the centre is
        // 13, so a badge 18 high covers 5 to 22 and leaves 5 pixels above and below.
        const QRect badge(rest.left(), rest.center().y() - badgeHeight / 2 + 1,
                          badgeMetrics.horizontalAdvance(title) + 12, badgeHeight);
        const QColor color = changeColor(change, palette);
        painter->setPen(Qt::NoPen);
        painter->setBrush(withAlpha(color, 0.15));
        painter->drawRoundedRect(badge, badgeHeight / 2.0, badgeHeight / 2.0);
        painter->setFont(badgeFont);
        painter->setPen(color);
        painter->drawText(badge, Qt::AlignCenter, title);
        rest.setLeft(badge.right() + 8);

        const QString hashes = index.data(hashRole).toString();
        // An entry without hashes takes no space here, and its subject moves up to the badge.
        if (!hashes.isEmpty()) {
            const QFont mono = monospaced(option.font);
            painter->setFont(mono);
            painter->setPen(palette.color(QPalette::PlaceholderText));
            const int width = QFontMetrics(mono).horizontalAdvance(hashes);
            painter->drawText(rest, Qt::AlignLeft | Qt::AlignVCenter, hashes);
            rest.setLeft(rest.left() + width + 8);
        }

        painter->setFont(option.font);
        painter->setPen(palette.color(QPalette::Text));
        const QString subject = option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                              rest.width());
        painter->drawText(rest, Qt::AlignLeft | Qt::AlignVCenter, subject);
    }
};

}  // namespace

// Both commits give a pair such as "1a2b3c4 → 5d6e7f8", one gives that hash alone, and neither
// gives an empty string, which paintEntry() skips.
QString RebaseSummaryView::hashText(const kelvane::RangeDiffEntry& entry) {
    if (entry.oldCommit && entry.newCommit) {
        return QString::fromStdString(*entry.oldCommit) + QStringLiteral(" → ") +
               QString::fromStdString(*entry.newCommit);
    }
    if (entry.oldCommit) return QString::fromStdString(*entry.oldCommit);
    if (entry.newCommit) return QString::fromStdString(*entry.newCommit);
    return {};
}

// setSummary() adds children only where this holds. A modified entry with an empty patch stays a
// plain row, and so does any other kind of change even if it carries a patch.
bool RebaseSummaryView::isExpandable(const kelvane::RangeDiffEntry& entry) {
    return entry.change == Change::modified && !entry.patch.empty();
}

RebaseSummaryView::RebaseSummaryView(const RebaseSummary& summary, QWidget* parent) : QDialog(parent) {
    setWindowModality(Qt::WindowModal);
    setMinimumSize(minimumWidth, minimumHeight);
    setWindowTitle(Localized(QStringLiteral("rebaseSummary.heading")));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);

    auto* top = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* heading = new PlainLabel(Localized(QStringLiteral("rebaseSummary.heading")), this);
    QFont title = heading->font();
    title.setPointSizeF(title.pointSizeF() * 1.5);
    title.setBold(true);
    heading->setFont(title);
    subtitle_ = new PlainLabel(this);
    subtitle_->setForegroundRole(QPalette::PlaceholderText);
    texts->addWidget(heading);
    texts->addWidget(subtitle_);
    top->addLayout(texts);
    top->addStretch(1);
    close_ = new SecondaryButton(this);
    close_->setObjectName(QStringLiteral("closeSummary"));
    close_->setIconName(QStringLiteral("xmark"));
    close_->setColor(Qt::transparent);
    close_->setKeyboardShortcut(KeyboardShortcut{Qt::Key_Escape, Qt::NoModifier});
    close_->setFocusPolicy(Qt::NoFocus);
    top->addWidget(close_, 0, Qt::AlignTop);
    layout->addLayout(top);
    // Goes through reject() so that finished() is emitted, the signal a listener needs to learn
    // that the dialog was closed.
    connect(close_, &QAbstractButton::clicked, this, &QDialog::reject);

    entries_ = new QTreeWidget(this);
    entries_->setHeaderHidden(true);
    entries_->setColumnCount(1);
    entries_->setFrameShape(QFrame::NoFrame);
    entries_->setSelectionMode(QAbstractItemView::NoSelection);
    entries_->setFocusPolicy(Qt::NoFocus);
    // A double click would otherwise add its own toggle to those of the click handler below.
    entries_->setExpandsOnDoubleClick(false);
    entries_->setIndentation(18);
    entries_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The view does not take ownership of a delegate, so the tree is made its parent and deletes
    // it.
    entries_->setItemDelegate(new SummaryDelegate(entries_));
    // itemEntered, which sets the cursor below, is only emitted with mouse tracking on.
    entries_->setMouseTracking(true);
    // Turned off on both the tree and its viewport so that the dialog's background shows behind
    // the rows.
    entries_->setAutoFillBackground(false);
    entries_->viewport()->setAutoFillBackground(false);
    layout->addWidget(entries_, 1);

    // A single click anywhere on a modified entry's row unfolds it.
    connect(entries_, &QTreeWidget::itemClicked, this, [](QTreeWidgetItem* item) {
        if (item->childCount() > 0) item->setExpanded(!item->isExpanded());
    });
    // The cursor belongs to the viewport, not to a row, so rows without children must set the
    // arrow again.
    connect(entries_, &QTreeWidget::itemEntered, this, [this](QTreeWidgetItem* item) {
        entries_->viewport()->setCursor(item->childCount() > 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    });

    setSummary(summary);
}

// Stores a copy first, so summary() already returns the new value while the rows are rebuilt. The
// old items are deleted rather than updated, and with them goes what the user had unfolded.
void RebaseSummaryView::setSummary(const RebaseSummary& summary) {
    summary_ = summary;
    subtitle_->setText(Localized(QStringLiteral("rebaseSummary.subtitle"),
                                 static_cast<qint64>(summary.changed().size()),
                                 static_cast<qint64>(summary.dropped().size())));
    entries_->clear();
    for (const auto& entry : summary.entries) {
        auto* item = new QTreeWidgetItem(entries_, {QString::fromStdString(entry.subject)});
        item->setData(0, isPatchLineRole, false);
        item->setData(0, changeRole, static_cast<int>(entry.change));
        item->setData(0, hashRole, hashText(entry));
        // Without children the item ignores clicks and keeps the arrow cursor.
        if (!isExpandable(entry)) continue;
        for (const auto& line : RangeDiffPatchLine::parse(QString::fromStdString(entry.patch))) {
            auto* child = new QTreeWidgetItem(item, {line.text});
            child->setData(0, isPatchLineRole, true);
            child->setData(0, lineKindRole, static_cast<int>(line.kind));
        }
    }
}

}  // namespace nemora
