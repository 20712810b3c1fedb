/*
 * Builds the commit detail pane and keeps three things in step: the view model's commit and file
 * list, the rows selected in the list, and the session's selected file. A new commit id in the
 * session closes the filter and starts a load, whose results come back as view model signals that
 * refill the header, rows and counts. Row clicks flow the other way, into selectedRows_ and, for a
 * single row, into the session's selected file. selectedRows_ holds paths, not indexes, so a
 * selection can be put back after the list is refilled.
 */
#include "Features/CommitDetail/CommitView.h"

#include "Core/Domain/GitFile.h"
#include "Core/Git/RepositorySelectionController.h"
#include "Core/Utilities/DetachedTask.h"
#include "Core/Utilities/Localized.h"
#include "Core/Utilities/PathText.h"
#include "DesignSystem/Components/LineStatsView.h"
#include "DesignSystem/Components/PrimaryButton.h"
#include "DesignSystem/Components/SystemSymbol.h"
#include "DesignSystem/DesignKit.h"
#include "DesignSystem/ItemViewContextMenu.h"
#include "DesignSystem/PlainLabel.h"
#include "Features/CommitDetail/CommitHeader.h"
#include "Features/CommitDetail/CommitViewModel.h"
#include "Features/ContextMenus/ContextMenu.h"
#include "Features/ContextMenus/FileContextMenu.h"
#include "Features/ContextMenus/MenuBuilder.h"
#include "Features/WorkingTree/FileListDelegate.h"
#include "Features/WorkingTree/FileListModel.h"
#include "Features/WorkingTree/FileShortcuts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QShortcut>
#include <QSplitter>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace nemora {

namespace {

constexpr int filterWidth = 160;

// The list model finds rows by id, while the selection is kept as paths. The change type here is
// only a filler, so the lookup relies on a committed file's id not depending on it.
std::string rowId(const std::string& path) {
    return GitFile::committed(kelvane::CommittedFile(path, kelvane::GitChangeType::modified())).id();
}

// A last resort for detached tasks: the view model turns failures of its git calls into alerts
// itself, so only what escapes that handling ends up here, as a log line.
void reportStrayFailure(std::exception_ptr) { qWarning("A commit detail task failed"); }

// Narrows a 64-bit count for the stats view: -1 becomes 0, and 3,000,000,000 becomes INT_MAX
// instead of wrapping to a negative number.
int clampedCount(std::int64_t value) { return static_cast<int>(std::clamp<std::int64_t>(value, 0, INT_MAX)); }

}  // namespace

CommitView::CommitView(CommitViewModel& viewModel, RepositorySelectionController& selection, FileOpening& opener,
                       AvatarLoader* avatars, RelativeDateFormatter dates, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel), selection_(selection), opener_(opener) {
    pages_ = new QStackedLayout(this);
    // Must stay the first page: commitChanged() reaches it as widget(0).
    auto* empty = new QWidget(this);
    empty->setObjectName(QStringLiteral("commitDetailEmpty"));
    pages_->addWidget(empty);

    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->setObjectName(QStringLiteral("commitDetailSplitter"));
    splitter_->setChildrenCollapsible(false);
    header_ = new CommitHeader(avatars, std::move(dates), splitter_);
    // Only the session's selection changes here; the load follows from its signal, as for a commit
    // picked anywhere else.
    connect(header_, &CommitHeader::parentSelected, this,
            [this](const std::string& id) { selection_.setSelectedCommitId(id); });
    splitter_->addWidget(header_);
    splitter_->addWidget(buildFilesPane());
    // Extra height goes to the file list, and the header keeps its own.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    pages_->addWidget(splitter_);

    // From here the order matters. shortcuts_ must exist before filesChanged(), which sets its
    // readiness, and the signals are connected before startLoad(), since a load without a selected
    // commit can finish at once.
    buildShortcuts();
    connectControls();
    observeViewModel();
    observeSelection();
    refreshSearchControls();
    // The view model may already hold a commit, and its signals tell only of changes, so its
    // present state is read once by hand.
    commitChanged();
    filesChanged();
    startLoad();
}

// The stats and search bar over the file list.
QWidget* CommitView::buildFilesPane() {
    auto* files = new QWidget(splitter_);
    auto* filesLayout = new QVBoxLayout(files);
    filesLayout->setContentsMargins(0, 0, 0, 0);
    filesLayout->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 6, 8, 6);
    stats_ = new LineStatsView({}, files);
    bar->addWidget(stats_);
    bar->addStretch(1);
    filter_ = new QLineEdit(files);
    filter_->setObjectName(QStringLiteral("filterField"));
    filter_->setPlaceholderText(Localized(QStringLiteral("commitDetail.filterFiles.placeholder")));
    filter_->setFixedWidth(filterWidth);
    filter_->setClearButtonEnabled(false);
    filter_->hide();
    bar->addWidget(filter_);
    searchButton_ = new PrimaryButton(files);
    searchButton_->setObjectName(QStringLiteral("searchButton"));
    // A click leaves the focus in the filter field, where refreshSearchControls() still finds it
    // and can pass it to the list.
    searchButton_->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(searchButton_);
    filesLayout->addLayout(bar);

    list_ = new QListView(files);
    model_ = new FileListModel(list_);
    // This gives the view a new selection model, the object connectControls() listens to, so that
    // must run later.
    list_->setModel(model_);
    list_->setItemDelegate(new FileListDelegate(*model_, list_));
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The view measures one row and takes the rest to be alike, so the delegate has to keep every
    // row the same size.
    list_->setUniformItemSizes(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    filesLayout->addWidget(list_, 1);
    noFiles_ = new PlainLabel(list_->viewport());
    noFiles_->setObjectName(QStringLiteral("noFilesLabel"));
    noFiles_->setAlignment(Qt::AlignCenter);
    noFiles_->setForegroundRole(QPalette::PlaceholderText);
    noFiles_->setTextFormat(Qt::PlainText);
    noFiles_->setText(Localized(QStringLiteral("commitDetail.noFiles.title")));
    noFiles_->hide();
    // The label lies on the viewport outside any layout, so eventFilter() has to refit it when the
    // viewport is resized.
    list_->viewport()->installEventFilter(this);
    return files;
}

void CommitView::buildShortcuts() {
    shortcuts_ = new FileShortcuts(this, opener_, [this] { return selectedFileURLs(); });
    connect(shortcuts_, &FileShortcuts::openedInEditor, this,
            [this](std::int64_t count) { viewModel_.trackExternalEditorOpened(count); });
    connect(shortcuts_, &FileShortcuts::revealedInFileManager, this,
            [this](std::int64_t count) { viewModel_.trackFinderReveal(count); });

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape acts only while the focus is inside this pane, leaving the key free for the rest of
    // the window.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &CommitView::exitCommand);
}

void CommitView::connectControls() {
    connect(searchButton_, &QAbstractButton::clicked, this, &CommitView::toggleSearch);
    // textEdited reports typing but not setText(), so a query written back from the view model
    // does not return here.
    connect(filter_, &QLineEdit::textEdited, this, [this](const QString& text) { viewModel_.setFileSearchQuery(text); });
    connect(filter_, &QLineEdit::returnPressed, this, &CommitView::submitFilter);
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &CommitView::rowSelectionChanged);
    ItemViewContextMenu::install(*list_, [this](const ItemViewContextMenu::Target& target) {
        showContextMenu(target.index, target.globalPoint);
    });
}

void CommitView::observeViewModel() {
    connect(&viewModel_, &CommitViewModel::selectedCommitChanged, this, &CommitView::commitChanged);
    connect(&viewModel_, &CommitViewModel::filteredFilesChanged, this, &CommitView::filesChanged);
    connect(&viewModel_, &CommitViewModel::lineStatsChanged, this, [this] {
        const auto& counts = viewModel_.lineStats();
        // Pending counts are zeros standing in for a newly shown commit. They stay hidden until
        // the real ones arrive, so they can't be read as a commit without changes.
        stats_->setVisible(!viewModel_.lineStatsPending());
        stats_->setStats({clampedCount(counts.added), clampedCount(counts.removed)});
    });
    connect(&viewModel_, &CommitViewModel::fileSearchQueryChanged, this, [this] {
        // While the user types, both texts are already equal. Setting the text again would throw
        // the cursor to the end of the field.
        if (filter_->text() != viewModel_.fileSearchQuery()) filter_->setText(viewModel_.fileSearchQuery());
        refreshNoFiles();
    });
}

void CommitView::observeSelection() {
    connect(&selection_, &RepositorySelectionController::selectedCommitIdChanged, this, [this] {
        // The filter closes before the new commit's files arrive.
        collapseSearch();
        startLoad();
    });
    connect(&selection_, &RepositorySelectionController::selectedFileChanged, this, &CommitView::selectedFileChanged);
}

CommitView::~CommitView() = default;

void CommitView::startLoad() {
    // The newest load wins inside the model; earlier ones are left to end.
    startDetached(viewModel_.selectCommit(), reportStrayFailure);
}

void CommitView::commitChanged() {
    const auto& commit = viewModel_.selectedCommit();
    // Without a commit the header keeps its old content, out of sight behind the empty page.
    if (commit) header_->setCommit(*commit);
    pages_->setCurrentWidget(commit ? static_cast<QWidget*>(splitter_) : pages_->widget(0));
}

void CommitView::filesChanged() {
    // Each row points into the view model's list, which it keeps alive.
    const auto& shown = viewModel_.sharedFilteredFiles();
    std::vector<GitFile> rows;
    rows.reserve(shown->size());
    for (const auto& file : *shown) {
        // The pointer leads to one file but shares ownership of the whole vector, so nothing is
        // copied, and a row held past the next refill stays valid.
        rows.push_back(GitFile::committed(std::shared_ptr<const kelvane::CommittedFile>(shown, &file)));
    }
    model_->setFiles(std::move(rows));
    // A reset drops the view's selection; rows still listed keep theirs.
    applySelectedRows(selectedRows_);
    refreshNoFiles();
}

void CommitView::applySelectedRows(RowSet rows) {
    selectedRows_ = std::move(rows);
    FileListModel::RowSet ids;
    for (const auto& path : selectedRows_) ids.insert(rowId(path));
    // select() emits selectionChanged before it returns. Without the flag, rowSelectionChanged()
    // would take this for a click and cut selectedRows_ down to the visible rows.
    applyingSelection_ = true;
    list_->selectionModel()->select(model_->selection(ids), QItemSelectionModel::ClearAndSelect);
    applyingSelection_ = false;
    shortcuts_->setReady(!selectedRows_.empty());
}

void CommitView::rowSelectionChanged() {
    if (applyingSelection_) return;
    RowSet rows;
    // The whole selection is read, since the signal's arguments carry only what was added or
    // removed.
    for (const GitFile& file : model_->filesIn(model_->ids(list_->selectionModel()->selection()))) {
        rows.insert(file.path());
    }
    if (rows.size() <= 1) {
        if (rows.empty()) {
            // With the set emptied first, deselect() has work left only if a file is still open.
            selectedRows_.clear();
            shortcuts_->setReady(false);
            deselect();
            return;
        }
        const kelvane::CommittedFile* file = viewModel_.changedFiles().find(*rows.begin());
        if (!file) {
            deselect();
            return;
        }
        selectedRows_ = std::move(rows);
        shortcuts_->setReady(true);
        selection_.setSelectedFile(GitFile::committed(*file));
        return;
    }
    // With the diff of a.txt open, adding b.txt gives two rows; deselect() then clears both and
    // closes the diff. Several rows stay selected only while no file is open.
    if (selection_.selectedFile()) {
        // A second row while a diff is open starts over.
        selectedRows_ = std::move(rows);
        deselect();
        return;
    }
    selectedRows_ = std::move(rows);
    shortcuts_->setReady(true);
}

void CommitView::deselect() {
    // Also ends the recursion: clearing the session's file below signals selectedFileChanged(),
    // which calls back here and finds nothing left to clear.
    if (!selection_.selectedFile() && selectedRows_.empty()) return;
    applySelectedRows({});
    selection_.setSelectedFile(std::nullopt);
}

void CommitView::selectedFileChanged() {
    // Closed elsewhere (the diff's close button): the rows follow.
    if (!selection_.selectedFile()) deselect();
}

void CommitView::toggleSearch() {
    if (isSearching_) {
        collapseSearch();
        return;
    }
    isSearching_ = true;
    // Shows the field first, so it can take the focus at once.
    refreshSearchControls();
    filter_->setFocus(Qt::OtherFocusReason);
}

void CommitView::collapseSearch() {
    // The view model's signal empties the field in turn. This also runs on each commit change, and
    // is harmless when the search is already closed.
    viewModel_.setFileSearchQuery(QString());
    isSearching_ = false;
    refreshSearchControls();
}

void CommitView::submitFilter() {
    // The query is tested untrimmed: a single space keeps the field open, although the view model
    // trims it and lists every file.
    if (viewModel_.fileSearchQuery().isEmpty()) collapseSearch();
}

void CommitView::exitCommand() {
    // One press does both steps, and the selection cleared includes rows the filter had hidden.
    if (isSearching_) collapseSearch();
    if (!selectedRows_.empty()) deselect();
}

void CommitView::refreshSearchControls() {
    // Done before the field is hidden, as Qt would otherwise move the focus to the next widget in
    // tab order.
    if (!isSearching_ && filter_->hasFocus()) list_->setFocus(Qt::OtherFocusReason);
    filter_->setVisible(isSearching_);
    searchButton_->setIconName(isSearching_ ? QStringLiteral("xmark") : QStringLiteral("magnifyingglass"));
    searchButton_->setColor(isSearching_ ? QColor(Qt::transparent) : DesignKit::Color::blue());
    refreshNoFiles();
}

void CommitView::refreshNoFiles() {
    // With the search closed, an empty list stays blank, so the label does not flash while a
    // commit loads.
    const bool shows = isSearching_ && viewModel_.filteredFiles().empty();
    if (shows) noFiles_->setGeometry(list_->viewport()->rect());
    noFiles_->setVisible(shows);
}

std::vector<std::string> CommitView::selectedVisiblePaths() const {
    std::vector<std::string> paths;
    // Walks the list instead of the set, which has no order and may hold paths the filter hides.
    for (const auto& file : viewModel_.filteredFiles()) {
        if (selectedRows_.count(file.path())) paths.push_back(file.path());
    }
    return paths;
}

QStringList CommitView::selectedFileURLs() const {
    QStringList urls;
    const auto root = viewModel_.repoURL();
    if (!root || selectedRows_.empty()) return urls;
    // The commit's paths are relative to the repository: root /r/app and src/a.cpp give
    // /r/app/src/a.cpp.
    for (const auto& path : selectedVisiblePaths()) urls.push_back(pathText((*root / path).native()));
    return urls;
}

std::vector<MenuItem> CommitView::contextMenuItems(const std::string& path) const {
    // The joint action needs the clicked row to be part of the selection. A click on any other row
    // gets that file's own menu.
    if (viewModel_.isStashCommit() && selectedRows_.size() > 1 && selectedRows_.count(path)) {
        // Files hidden by the filter are left out: of three selected with one hidden, two are
        // counted and applied.
        std::vector<std::string> paths = selectedVisiblePaths();
        const auto count = static_cast<qint64>(paths.size());
        // The action holds the model and a copy of the paths, not this view, so a later change of
        // selection does not alter what is applied.
        CommitViewModel* model = &viewModel_;
        return {MenuItem::button(LocalizedKey(QStringLiteral("commitDetail.applyStashFiles.title"), count),
                                 [model, paths] { startDetached(model->applyStashFiles(paths), reportStrayFailure); })};
    }
    const kelvane::CommittedFile* file = viewModel_.changedFiles().find(path);
    if (!file) return {};
    return FileContextMenu{GitFile::committed(*file), nullptr, &viewModel_, &opener_}.items();
}

void CommitView::showContextMenu(const QModelIndex& index, const QPoint& globalPosition) {
    const GitFile* file = index.isValid() ? model_->file(index.row()) : nullptr;
    if (!file) return;
    auto items = contextMenuItems(file->path());
    if (items.empty()) return;
    // popup() returns while the menu is still open, so it lives on the heap and deletes itself on
    // closing.
    auto* menu = new ContextMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    MenuBuilder::fill(*menu, items);
    menu->popup(globalPosition);
}

void CommitView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Hidden, not collapsed: the field stays open, empty.
    viewModel_.setFileSearchQuery(QString());
}

bool CommitView::eventFilter(QObject* watched, QEvent* event) {
    // Only watches: the event is passed on, so the viewport still handles its own resize.
    if (watched == list_->viewport() && event->type() == QEvent::Resize) refreshNoFiles();
    return QWidget::eventFilter(watched, event);
}

}  // namespace nemora
