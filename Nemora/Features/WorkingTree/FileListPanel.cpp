/*
 * Shows one list of files as a table and turns clicks and keys into calls of the functions in its
 * configuration. selectedRows_ holds the selected ids, which the menus, shortcuts, header and bulk
 * action read. A user's change flows from the selection model through handleSelectionChange() into
 * that set and out as selectionEdited, while setSelectedRows() goes the other way with
 * applyingSelection_ set. The header and the hover button lie outside the table's own layout, so
 * both are placed again when the size, files or configuration change.
 */
#include "Features/WorkingTree/FileListPanel.h"

#include "Core/Services/ErrorReporting.h"
#include "Core/Utilities/DetachedTask.h"
#include "Core/Utilities/PathText.h"
#include "Core/Utilities/Localized.h"
#include "DesignSystem/Components/HoverActionButton.h"
#include "DesignSystem/Components/HoverActionButtonController.h"
#include "DesignSystem/Components/SystemSymbol.h"
#include "DesignSystem/ItemViewContextMenu.h"
#include "Features/ContextMenus/ContextMenu.h"
#include "Features/ContextMenus/FileContextMenu.h"
#include "Features/ContextMenus/FileURL.h"
#include "Features/ContextMenus/MenuBuilder.h"
#include "Features/ContextMenus/MultiSelectionContextMenu.h"
#include "Features/WorkingTree/FileListDelegate.h"
#include "Features/WorkingTree/FileListModel.h"
#include "Features/WorkingTree/FileShortcuts.h"
#include "Features/WorkingTree/ListHeader.h"
#include "Features/WorkingTree/WorkingTreeViewModel.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>

namespace nemora {

namespace {

constexpr int hoverButtonSide = 20;

}  // namespace

FileListPanel::FileListPanel(WorkingTreeViewModel* viewModel, FileOpening& opener, QWidget* parent)
    : QTableView(parent),
      viewModel_(viewModel),
      opener_(opener),
      model_(new FileListModel(this)),
      header_(new ListHeader(this)),
      shortcuts_(new FileShortcuts(this, opener, [this] { return selectedFileURLs(); })),
      hover_(new HoverActionButtonController(viewport())) {
    hover_->setParent(this);
    setModel(model_);
    // The delegate keeps a reference to the model; both are children of this panel.
    setItemDelegate(new FileListDelegate(*model_, this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // setHoveredRow() centres its button by the same rowHeight, so the real row height must stay
    // equal to it.
    verticalHeader()->setDefaultSectionSize(FileListDelegate::rowHeight);
    setShowGrid(false);
    setAlternatingRowColors(false);
    setFrameShape(QFrame::NoFrame);
    // Without tracking, move events arrive only while a mouse button is held, and the hover button
    // would not follow the pointer.
    setMouseTracking(true);
    setWordWrap(false);

    // Must come after setModel(), which creates this selection model; another setModel() call
    // would bring a new one without the connection.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &FileListPanel::handleSelectionChange);
    connect(header_, &ListHeader::actionRequested, this, &FileListPanel::runBulkAction);

    if (viewModel_) {
        connect(shortcuts_, &FileShortcuts::openedInEditor, viewModel_,
                &WorkingTreeViewModel::trackExternalEditorOpened);
        connect(shortcuts_, &FileShortcuts::revealedInFileManager, viewModel_,
                &WorkingTreeViewModel::trackFinderReveal);
    }

    connect(hover_, &HoverActionButtonController::clicked, this, [this] {
        // The row is resolved at the click; file() gives null for -1 or a row past the end of a
        // list that has shrunk.
        const GitFile* file = model_->file(hoveredRow_);
        if (!file || !configuration_.onFileAction) return;
        runDetached(configuration_.onFileAction(*file));
    });
    placeHeader();
    refreshHeader();
}

FileListPanel::~FileListPanel() = default;

void FileListPanel::setConfiguration(Configuration configuration) {
    configuration_ = std::move(configuration);
    refreshHeader();
    // The new configuration may show or hide the button for the hovered file, or change its icon
    // and colour, so the same row is judged again.
    setHoveredRow(hoveredRow_);
}

void FileListPanel::setFiles(std::vector<GitFile> files) {
    model_->setFiles(std::move(files));
    // A reset drops the view's selection; the rows still listed keep theirs.
    setSelectedRows(selectedRows_);
    refreshHeader();
    // If row 9 was hovered and the new list has 5 rows, the hover is dropped. A row still in range
    // may now hold another file, so it is judged again as well.
    setHoveredRow(hoveredRow_ < model_->rowCount() ? hoveredRow_ : -1);
}

const std::vector<GitFile>& FileListPanel::files() const { return model_->files(); }

void FileListPanel::setSelectedRows(const RowSet& rows) {
    // The set is kept whole, with any ids that are not listed; only the listed ones can be
    // highlighted below.
    selectedRows_ = rows;
    const QItemSelection selection = model_->selection(rows);
    // select() emits selectionChanged before it returns. The flag makes handleSelectionChange()
    // ignore it, so a selection set by code is not reported as the user's.
    applyingSelection_ = true;
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // A single row also becomes the current one, so the arrow keys go on from it, and it is
    // scrolled into view. NoUpdate leaves the selection just made untouched.
    if (!selection.isEmpty() && rows.size() == 1) {
        selectionModel()->setCurrentIndex(selection.indexes().front(), QItemSelectionModel::NoUpdate);
        scrollTo(selection.indexes().front());
    }
    applyingSelection_ = false;
    shortcuts_->setReady(!selectedRows_.empty());
    refreshHeader();
}

void FileListPanel::handleSelectionChange() {
    if (applyingSelection_) return;
    RowSet rows = model_->ids(selectionModel()->selection());
    // Compared as ids, so a signal that ends with the same files selected is not reported.
    if (rows == selectedRows_) return;
    selectedRows_ = std::move(rows);
    shortcuts_->setReady(!selectedRows_.empty());
    refreshHeader();
    emit selectionEdited(selectedRows_);
}

std::vector<GitFile> FileListPanel::selectedFiles() const { return model_->filesIn(selectedRows_); }

QStringList FileListPanel::selectedFileURLs() const {
    QStringList paths;
    if (!viewModel_) return paths;
    for (const GitFile& file : selectedFiles()) {
        // A file without a location is left out, so the result can be shorter than the selection.
        if (const auto location = fileURL(*viewModel_, file)) paths.push_back(pathText(location->native()));
    }
    return paths;
}

std::vector<MenuItem> FileListPanel::contextMenuItems(int row) const {
    // contextMenuEvent() passes -1 when the click hit no row; that finds no file and so opens no
    // menu.
    const GitFile* file = model_->file(row);
    if (!file) return {};
    if (selectedRows_.size() > 1 && selectedRows_.count(file->id())) {
        return MultiSelectionContextMenu{selectedFiles(), viewModel_}.items();
    }
    return FileContextMenu{*file, viewModel_, nullptr, &opener_}.items();
}

void FileListPanel::runBulkAction() {
    // The selection is read when the button acts, not when it was drawn.
    if (selectedRows_.size() < 2) {
        if (configuration_.onAllAction) runDetached(configuration_.onAllAction());
        return;
    }
    if (configuration_.onSelectedAction) runDetached(configuration_.onSelectedAction(selectedFiles()));
}

void FileListPanel::refreshHeader() {
    const auto& bulk = configuration_.bulkAction;
    const auto selected = static_cast<qint64>(selectedRows_.size());
    ListHeader::Content content;
    content.title = Localized(configuration_.title);
    content.count = static_cast<qint64>(model_->files().size());
    content.titleColor = configuration_.titleColor;
    // The limit of 2 must match runBulkAction(), or the button would name one action and run the
    // other. With one file selected it still offers the action for the whole list.
    content.buttonTitle = selected < 2 ? Localized(bulk.allTitleKey) : Localized(bulk.selectedTitleKey, selected);
    content.buttonIcon = bulk.icon;
    content.buttonColor = bulk.color;
    content.showButton = bulk.isShown;
    content.isDisabled = model_->files().empty();
    if (bulk.shortcut != Qt::Key_unknown) {
        content.keyboardShortcut = KeyboardShortcut{bulk.shortcut, Qt::ControlModifier | Qt::ShiftModifier};
    }
    content.selectedCount = selected;
    header_->setContent(content);
    placeHeader();
}

void FileListPanel::placeHeader() {
    const int height = header_->sizeHint().height();
    // The header is a child of the panel, not of the viewport. The top margin pushes the viewport
    // down by the header's height, so rows scroll below the header and not behind it.
    setViewportMargins(0, height, 0, 0);
    const QRect area = contentsRect();
    header_->setGeometry(area.left(), area.top(), area.width(), height);
}

void FileListPanel::runDetached(QCoro::Task<void> task) const {
    if (viewModel_) {
        // The handler captures the reporter rather than the panel, so it reads no panel member
        // when an error arrives. Without a view model there is no reporter, and a failure is only
        // logged.
        startDetached(this, std::move(task),
                      [reporter = &viewModel_->errorReporter()](std::exception_ptr error) { reporter->showAlert(error); });
    } else {
        startDetached(std::move(task), [](std::exception_ptr) { qWarning("A file list action failed"); });
    }
}

void FileListPanel::contextMenuEvent(QContextMenuEvent* event) {
    const ItemViewContextMenu::Target target = ItemViewContextMenu::target(*this, *event);
    auto items = contextMenuItems(target.index.isValid() ? target.index.row() : -1);
    if (items.empty()) return;
    // popup() returns while the menu is still open, so the menu lives on the heap and deletes
    // itself when it closes.
    auto* menu = new ContextMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    MenuBuilder::fill(*menu, items);
    menu->popup(target.globalPoint);
    event->accept();
}

void FileListPanel::keyPressEvent(QKeyEvent* event) {
    const Qt::Key jumpKey = configuration_.jumpEdge == JumpEdge::top ? Qt::Key_Up : Qt::Key_Down;
    const auto& listed = model_->files();
    if (event->key() == jumpKey && event->modifiers() == Qt::NoModifier && !listed.empty() && configuration_.onJump) {
        const GitFile& edge = configuration_.jumpEdge == JumpEdge::top ? listed.front() : listed.back();
        // onJump() stands last because it acts, and must run only when the one selected file is at
        // the edge. In a list of 5 with the bottom edge, Down on the fifth row jumps, while on the
        // fourth it moves as usual. If onJump() returns false, the table gets the key.
        if (selectedRows_.size() == 1 && selectedRows_.count(edge.id()) && configuration_.onJump()) {
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void FileListPanel::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    // The base class goes first, since the table's own layout sets the viewport margins and would
    // take away the room for the header.
    placeHeader();
    setHoveredRow(hoveredRow_);
}

void FileListPanel::mouseMoveEvent(QMouseEvent* event) {
    QTableView::mouseMoveEvent(event);
    setHoveredRow(rowAt(event->position().toPoint().y()));
}

bool FileListPanel::viewportEvent(QEvent* event) {
    // Move events stop once the pointer is outside, so Leave is what clears the hover.
    if (event->type() == QEvent::Leave) setHoveredRow(-1);
    return QTableView::viewportEvent(event);
}

void FileListPanel::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    // The rows have moved under the button, so it is placed again at the row's new position.
    setHoveredRow(hoveredRow_);
}

void FileListPanel::setHoveredRow(int row) {
    // Stored even when the button stays hidden, so that a later configuration can show it without
    // a mouse move.
    hoveredRow_ = row;
    const GitFile* file = model_->file(row);
    // Without a showsHoverAction function, each listed file gets the button.
    const bool shows = file && (!configuration_.showsHoverAction || configuration_.showsHoverAction(*file));
    if (!shows) {
        hover_->hide();
        return;
    }
    const int top = rowViewportPosition(row);
    // Sits 8 pixels from the right edge and is centred in the row: (26 - 20) / 2 leaves 3 pixels
    // above. In a viewport 300 wide, a row at y 52 puts the button at x 272, y 55.
    const QRect rect(viewport()->width() - hoverButtonSide - 8, top + (FileListDelegate::rowHeight - hoverButtonSide) / 2,
                     hoverButtonSide, hoverButtonSide);
    hover_->show(rect, QString(), configuration_.hoverColor, QString());
    hover_->button()->setSymbolName(configuration_.hoverIcon);
}

}  // namespace nemora
