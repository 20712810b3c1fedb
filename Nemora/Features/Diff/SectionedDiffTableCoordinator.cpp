/*
 * Drives one diff table: feeds hunks to the model, sizes the rows, lays header widgets over the
 * hunk rows and runs the hunk, line, copy and file actions. New hunks enter through updateHunks,
 * which renews heights and spans; layoutHeaders separately places headers for the visible rows
 * when the table scrolls or its viewport is resized. hoveredRow_ is fed by both the table's mouse
 * callbacks and the headers' events, while clickedRow_ is set when a menu is built and read when a
 * copy action runs. A row of -1 means none.
 */
#include "Features/Diff/SectionedDiffTableCoordinator.h"

#include "Core/Services/FileOpening.h"
#include "Core/Utilities/Localized.h"
#include "DesignSystem/ColorResource.h"
#include "DesignSystem/Components/HoverActionButton.h"
#include "DesignSystem/Components/HoverActionButtonController.h"
#include "DesignSystem/DesignKit.h"
#include "DesignSystem/ItemViewContextMenu.h"
#include "DesignSystem/Tables/BoundsChangeObservation.h"
#include "DesignSystem/Tables/HoverTableView.h"
#include "DesignSystem/Tables/LineTableMetrics.h"
#include "Features/ContextMenus/MenuBuilder.h"
#include "Features/Diff/HunkButtons.h"
#include "Features/Diff/SectionedDiffHunkHeader.h"
#include "Features/Diff/SectionedDiffTableDelegate.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>

#include <algorithm>

namespace nemora {

namespace {

constexpr int hoverButtonSide = 18;

// The length is passed along, so the text is not cut at an embedded null character.
QString plainText(const DiffLineModel& line) {
    const std::string text = line.text->plainText();
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// The table is held by reference and used again in the destructor, so it must outlive this object.
SectionedDiffTableCoordinator::SectionedDiffTableCoordinator(SectionedDiffTablePane pane, HoverTableView& table,
                                                             FileOpening* opener, QObject* parent)
    : QObject(parent),
      pane_(pane),
      table_(table),
      opener_(opener),
      model_(new SectionedDiffTableModel(pane, this)),
      delegate_(new SectionedDiffTableDelegate(this)),
      hoverButton_(new HoverActionButtonController(table.viewport())) {
    // The controller is built on the viewport but owned by this object, and so is deleted along
    // with it.
    hoverButton_->setParent(this);
    table_.setModel(model_);
    table_.setItemDelegate(delegate_);
    table_.setSelectionMode(QAbstractItemView::NoSelection);
    table_.setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A click gives it the keys a table moves by (Home, End, Page Up/Down,
    // the arrows); it shows no current cell of its own.
    table_.setFocusPolicy(Qt::ClickFocus);
    table_.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Rows keep the heights they are given; nothing is measured from the content.
    table_.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_.horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    applyPaneBackground();
    table_.setHoverCoordinator(this);
    table_.installEventFilter(this);
    // The viewport is watched besides the table because its size is the visible area, which the
    // header widths and the text column depend on.
    table_.viewport()->installEventFilter(this);
    ItemViewContextMenu::install(table_, [this](const ItemViewContextMenu::Target& target) {
        // A click that hits no row passes -1, which makes the copy actions cover the whole diff.
        showMenu(target.index.isValid() ? target.index.row() : -1, target.globalPoint);
    });
    connect(hoverButton_, &HoverActionButtonController::clicked, this, [this] {
        // The line is looked up again at the click, since the rows may have changed after the
        // button was shown. The result holds copies, so the action may replace the hunks while it
        // runs.
        auto line = actionableLine(hoveredRow_);
        if (line && actions_.lineAction) actions_.lineAction(line->first, line->second);
    });
}

// Detaches from the table first, so that it no longer calls back into an object being destroyed.
// The headers are not children of this object and have to be deleted here.
SectionedDiffTableCoordinator::~SectionedDiffTableCoordinator() {
    table_.setHoverCoordinator(nullptr);
    table_.viewport()->removeEventFilter(this);
    table_.removeEventFilter(this);
    for (SectionedDiffHunkHeader* header : headers_) delete header;
}

// Passes the hunks to the model and redoes only as much of the table's layout as the returned
// update calls for. The same update goes back to the caller.
SectionedDiffTableModel::Update SectionedDiffTableCoordinator::updateHunks(std::vector<HunkRenderModel> hunks) {
    const auto update = model_->updateHunks(std::move(hunks));
    if (update.reset) {
        for (int column = 0; column < model_->columnCount(); ++column) {
            const DiffTableColumn kind = model_->columnKind(column);
            // The text column is left out because resizeTextColumn sizes it by the longest line.
            if (kind != DiffTableColumn::text) table_.setColumnWidth(column, diffTableColumnWidth(kind));
        }
        // A text column without any width yet gets its starting width; one already sized keeps it,
        // so a reset does not make it jump.
        if (table_.columnWidth(model_->columnCount() - 1) == 0) {
            table_.setColumnWidth(model_->columnCount() - 1, diffTableColumnWidth(DiffTableColumn::text));
        }
    }
    // When nothing changed, the heights and spans in place still fit the rows.
    if (update.reset || update.changed) applyRowLayout();
    return update;
}

void SectionedDiffTableCoordinator::applyRowLayout() {
    QHeaderView& rows = *table_.verticalHeader();
    const int count = model_->rowCount();
    // Only header and padding rows differ from the default height. A reset
    // keeps the sizes of the rows that remain, so the rows that were tall are
    // put back first, reset or not.
    for (int row : tallRows_) {
        // The model may have fewer rows than before, so remembered rows past its end are skipped.
        if (row < count) rows.resizeSection(row, SectionedDiffTableRow::lineHeight);
    }
    // Spans are tied to row numbers; an old one would join the columns of a row that now holds a
    // line.
    table_.clearSpans();
    tallRows_.clear();
    const int columns = model_->columnCount();
    for (int row = 0; row < count; ++row) {
        const SectionedDiffTableRow& entry = model_->rows()[static_cast<std::size_t>(row)];
        if (entry.kind == SectionedDiffTableRow::Kind::line) continue;
        tallRows_.push_back(row);
        rows.resizeSection(row, entry.height());
        // Header and padding rows run across all columns. With a single column there is nothing to
        // join, and Qt rejects a span of one cell.
        if (columns > 1) table_.setSpan(row, 0, 1, columns);
    }
}

void SectionedDiffTableCoordinator::reloadVisibleRows() {
    QList<int> columns;
    for (int column = 0; column < model_->columnCount(); ++column) columns << column;
    table_.reloadVisibleRows(columns);
}

// The width depends on the longest line in the model as well as on the viewport. updateHunks does
// not run this; a viewport resize does.
void SectionedDiffTableCoordinator::resizeTextColumn() {
    LineTableMetrics::resizeLastColumn(table_, fixedColumnsWidth(pane_), model_->maxColumns());
}

void SectionedDiffTableCoordinator::attachScrollObserver(QAbstractScrollArea& scrollArea) {
    // The callback holds a guarded pointer and does nothing once the coordinator is gone. Headers
    // and hover button are placed in viewport coordinates, so both have to be moved again whenever
    // the content scrolls.
    scrollObserver_ = observeBoundsChanges(scrollArea, [self = QPointer(this)](QAbstractScrollArea& scrolled) {
        if (!self) return;
        emit self->contentMoved(&scrolled);
        self->layoutHeaders();
        self->updateActionButtonPosition();
    });
}

// Removes a header from spare and returns it: the one already on this row, else the first, else a
// new one. A new one is made only when spare is empty, so headers_ grows to the largest number
// needed at once and is then reused.
SectionedDiffHunkHeader* SectionedDiffTableCoordinator::takeHeader(int row,
                                                                   std::vector<SectionedDiffHunkHeader*>& spare) {
    // The header that already shows this row keeps it, so its buttons do not flicker.
    auto same = std::find_if(spare.begin(), spare.end(), [row](auto* header) { return header->row == row; });
    if (same == spare.end()) same = spare.begin();
    if (same != spare.end()) {
        SectionedDiffHunkHeader* header = *same;
        spare.erase(same);
        return header;
    }
    auto* header = new SectionedDiffHunkHeader(pane_);
    table_.addOverlayWidget(header);
    // Lets eventFilter see the pointer while it is over the header.
    header->installEventFilter(this);
    // Connected once per widget. The hunk index is read at the click, because the same header
    // serves different hunks as the table scrolls.
    connect(header->buttons(), &HunkButtons::actionTriggered, this,
            [this, header](HunkButtons::Action action) { runHunkAction(action, header->hunkIndex); });
    headers_.push_back(header);
    return header;
}

// Matches header widgets to the visible hunk rows in two passes, then hides the rest. With headers
// on rows 5 and 12 and hunk rows 12 and 40 visible, row 12 keeps its widget and row 40 takes the
// one from row 5.
void SectionedDiffTableCoordinator::layoutHeaders() {
    std::vector<SectionedDiffHunkHeader*> spare = headers_;
    // Headers that keep their row go first, so another row never takes them.
    std::vector<int> wanted;
    const auto [first, last] = table_.visibleRowRange();
    if (first >= 0) {
        for (int row = first; row <= last; ++row) {
            const SectionedDiffTableRow* entry = model_->row(row);
            if (entry && entry->kind == SectionedDiffTableRow::Kind::hunk) wanted.push_back(row);
        }
    }
    std::vector<std::pair<int, SectionedDiffHunkHeader*>> placed;
    for (int row : wanted) {
        auto kept = std::find_if(spare.begin(), spare.end(), [row](auto* header) { return header->row == row; });
        if (kept == spare.end()) continue;
        placed.emplace_back(row, *kept);
        spare.erase(kept);
    }
    for (int row : wanted) {
        // Rows that kept their header in the first pass are already placed.
        if (std::any_of(placed.begin(), placed.end(), [row](const auto& entry) { return entry.first == row; })) continue;
        placed.emplace_back(row, takeHeader(row, spare));
    }
    const int width = table_.viewport()->width();
    for (const auto& [row, header] : placed) {
        const HunkRenderModel* hunk = model_->hunkModel(row);
        const int hunkIndex = model_->row(row)->hunkIndex;
        header->row = row;
        // The first hunk is the primary one, whose buttons show the shortcuts.
        header->configure(hunk->hunk.header, selectedFile, hunkIndex == 0);
        header->hunkIndex = hunkIndex;
        // The position is relative to the viewport, so it can be negative for a row partly
        // scrolled off the top.
        header->setGeometry(0, table_.rowViewportPosition(row), width, SectionedDiffTableRow::hunkHeight);
        if (!header->isVisible()) header->show();
    }
    // Unused headers are hidden for later reuse. Clearing the row keeps a later pass from taking
    // them for headers still in place.
    for (SectionedDiffHunkHeader* header : spare) {
        header->row = -1;
        header->hide();
    }
}

void SectionedDiffTableCoordinator::runHunkAction(HunkButtons::Action kind, int hunkIndex) {
    // The explicit return type makes the lambda return a reference; without it the
    // std::function-like action would be copied.
    const HunkAction& action = [&]() -> const HunkAction& {
        switch (kind) {
        case HunkButtons::Action::discard: return actions_.discardHunk;
        case HunkButtons::Action::stage: return actions_.stageHunk;
        case HunkButtons::Action::unstage: return actions_.unstageHunk;
        case HunkButtons::Action::revert: return actions_.revertHunk;
        }
        return actions_.revertHunk;
    }();
    // An action that is not set, or an index outside the current hunks, makes the click do
    // nothing.
    if (!action || hunkIndex < 0 || hunkIndex >= static_cast<int>(model_->hunkModels().size())) return;
    // A copy: the action may replace the hunks.
    const kelvane::DiffHunk hunk = model_->hunkModels()[static_cast<std::size_t>(hunkIndex)].hunk;
    action(hunk);
}

void SectionedDiffTableCoordinator::handleMouseMoved(QPointF contentPoint) {
    const int row = table_.rowAtContentPoint(contentPoint);
    // Moves within one row change nothing, so the button is placed again only when the row
    // changes.
    if (row == hoveredRow_) return;
    hoveredRow_ = row;
    updateActionButtonPosition();
}

void SectionedDiffTableCoordinator::handleMouseExited() {
    hoveredRow_ = -1;
    hoverButton_->hide();
}

// Gives the line and its hunk when the row can be acted on by itself: an added or removed line
// with an index in its hunk, and a line action that is set. Context lines, placeholders and rows
// without a line give nothing, which keeps the hover button off them. The pair holds copies,
// independent of the model.
std::optional<std::pair<DiffLineModel, kelvane::DiffHunk>> SectionedDiffTableCoordinator::actionableLine(int row) const {
    if (!actions_.lineAction) return std::nullopt;
    const DiffLineModel* line = model_->lineModel(row);
    const HunkRenderModel* hunk = model_->hunkModel(row);
    if (!line || !hunk || line->isPlaceholder || !line->hunkLineIndex) return std::nullopt;
    if (line->prefix != "+" && line->prefix != "-") return std::nullopt;
    return std::make_pair(*line, hunk->hunk);
}

// Checks the hovered row anew each time, so the button also disappears when that row no longer
// holds an actionable line.
void SectionedDiffTableCoordinator::updateActionButtonPosition() {
    if (!actionableLine(hoveredRow_)) {
        hoverButton_->hide();
        return;
    }
    const int top = table_.rowViewportPosition(hoveredRow_);
    // Centres the button on the row: a row 20 high at 100 has its middle at 110, so the 18-pixel
    // button starts at 101. The x of 0 keeps it at the viewport's left edge.
    const int middle = top + model_->rowHeight(hoveredRow_) / 2;
    const QRect frame(0, middle - hoverButtonSide / 2, hoverButtonSide, hoverButtonSide);
    // Only a staged file gets the minus button; any other kind, or no selected file, gets the
    // plus.
    const bool staged = selectedFile && selectedFile->kind() == GitFile::Case::staged;
    if (staged) {
        hoverButton_->show(frame, QStringLiteral("-"), DesignKit::Color::red(), Localized(QStringLiteral("diff.hoverButton.unstageLine")));
    } else {
        hoverButton_->show(frame, QStringLiteral("+"), DesignKit::Color::green(), Localized(QStringLiteral("diff.hoverButton.stageLine")));
    }
}

// Also records the row as the clicked one. The copy items read it when they are chosen, not when
// the menu is built, so building items for another row redirects them.
std::vector<MenuItem> SectionedDiffTableCoordinator::menuItems(int row) {
    clickedRow_ = row;
    const auto item = [this](const char* key, void (SectionedDiffTableCoordinator::*action)(),
                             std::optional<KeyboardShortcut> shortcut = std::nullopt) {
        MenuItem made = MenuItem::button(LocalizedKey(QString::fromLatin1(key)),
                                         [self = QPointer(this), action] {
                                             if (self) (self->*action)();
                                         });
        made.shortcut = shortcut;
        return made;
    };
    return {item("diff.contextMenu.copyRemovedLines", &SectionedDiffTableCoordinator::copyRemovedLines),
            item("diff.contextMenu.copyAddedLines", &SectionedDiffTableCoordinator::copyAddedLines),
            MenuItem::separator(),
            item("diff.contextMenu.copyAllChangesInHunk", &SectionedDiffTableCoordinator::copyAllLines),
            MenuItem::separator(),
            item("contextMenu.file.editExternal", &SectionedDiffTableCoordinator::editInExternalEditor,
                 KeyboardShortcut{Qt::Key_E, Qt::ControlModifier}),
            item("contextMenu.file.showInFinder", &SectionedDiffTableCoordinator::showInFileManager,
                 KeyboardShortcut{Qt::Key_R, Qt::ControlModifier})};
}

// popup returns at once, so the menu is set to delete itself on closing; otherwise every right
// click would leave another one behind.
void SectionedDiffTableCoordinator::showMenu(int row, const QPoint& globalPosition) {
    const std::vector<MenuItem> items = menuItems(row);
    QMenu* menu = MenuBuilder::build(items, &table_);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPosition);
}

// The lines of all hunks in row order, without headers, padding and placeholders.
std::vector<DiffLineModel> SectionedDiffTableCoordinator::lineModels() const {
    std::vector<DiffLineModel> lines;
    for (int row = 0; row < model_->rowCount(); ++row) {
        const DiffLineModel* line = model_->lineModel(row);
        if (line && !line->isPlaceholder) lines.push_back(*line);
    }
    return lines;
}

// Narrows the copy to the clicked hunk, whose header row counts as part of it. A click outside the
// rows, on the bottom padding or on a row without a hunk falls back to the lines of the whole
// diff.
std::vector<DiffLineModel> SectionedDiffTableCoordinator::lineModelsInClickedHunk() const {
    const SectionedDiffTableRow* clicked = model_->row(clickedRow_);
    if (!clicked || clicked->kind == SectionedDiffTableRow::Kind::bottomPadding) return lineModels();
    const HunkRenderModel* hunk = model_->hunkModel(clickedRow_);
    if (!hunk) return lineModels();
    std::vector<DiffLineModel> lines;
    for (const DiffLineModel& line : paneLines(pane_, *hunk)) {
        if (!line.isPlaceholder) lines.push_back(line);
    }
    return lines;
}

void SectionedDiffTableCoordinator::copyLines(const std::vector<std::string>& prefixes) {
    QStringList lines;
    for (const DiffLineModel& line : lineModelsInClickedHunk()) {
        // The prefix selects the lines but is not added to the copied text.
        if (std::find(prefixes.begin(), prefixes.end(), line.prefix) != prefixes.end()) lines << plainText(line);
    }
    QGuiApplication::clipboard()->setText(lines.join(u'\n'));
}

void SectionedDiffTableCoordinator::copyRemovedLines() {
    copyLines({"-"});
}

void SectionedDiffTableCoordinator::copyAddedLines() {
    copyLines({"+"});
}

void SectionedDiffTableCoordinator::copyAllLines() {
    copyLines({"+", "-"});
}

void SectionedDiffTableCoordinator::showInFileManager() {
    // Without an opener or a file path the command does nothing; the same holds for the editor
    // command below.
    if (opener_ && !filePath.isEmpty()) opener_->reveal({filePath});
}

void SectionedDiffTableCoordinator::editInExternalEditor() {
    if (opener_ && !filePath.isEmpty()) opener_->open({filePath});
}

void SectionedDiffTableCoordinator::applyPaneBackground() {
    const QColor tint = paneBackgroundColor(pane_);
    // A fully transparent tint leaves the viewport's palette untouched.
    if (tint.alpha() == 0) return;
    // Mixed from the table's own palette, which follows the appearance; the
    // viewport's keeps the mixed base it was given.
    const QColor background = ColorResource::forPalette(tint, table_.palette());
    QPalette palette = table_.viewport()->palette();
    QColor base = table_.palette().color(QPalette::Base);
    const float alpha = background.alphaF();
    // Blends each channel by the tint's alpha into one opaque colour: a base of 1.0 and a tint of
    // 0.5 at alpha 0.2 give 0.9.
    base.setRgbF(base.redF() * (1 - alpha) + background.redF() * alpha,
                 base.greenF() * (1 - alpha) + background.greenF() * alpha,
                 base.blueF() * (1 - alpha) + background.blueF() * alpha);
    palette.setColor(QPalette::Base, base);
    // Set on the viewport and not on the table, so the table's PaletteChange, which brings control
    // here, is not raised again by this call.
    table_.viewport()->setPalette(palette);
}

// Only observes: every path returns false, so the watched widgets still handle their events.
bool SectionedDiffTableCoordinator::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &table_) {
        if (event->type() == QEvent::PaletteChange) applyPaneBackground();
        return false;
    }
    if (watched == table_.viewport()) {
        if (event->type() == QEvent::Resize) {
            // A new viewport size changes both the width left for text and the width the headers
            // must cover.
            resizeTextColumn();
            layoutHeaders();
        }
        return false;
    }
    // The pointer over a header row is over its widget, which the table does not see.
    if (auto* header = qobject_cast<SectionedDiffHunkHeader*>(watched);
        header && (event->type() == QEvent::Enter || event->type() == QEvent::MouseMove)) {
        // The header's row becomes the hovered one, as if the pointer were over the table itself;
        // the comparison saves placing the button again on every move.
        if (hoveredRow_ != header->row) {
            hoveredRow_ = header->row;
            updateActionButtonPosition();
        }
    }
    return false;
}

}  // namespace nemora
