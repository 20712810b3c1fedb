/*
 * Shows one page of a stack under a floating header and keeps both in step with the view model.
 * Signals from the model lead to refresh(), which picks a page through contentFor(), fills it, and
 * then updates the header and the hunk keys. The header lies outside the layout, so layoutHeader()
 * places it by hand and passes the space it takes to setTopBarHeight(), which derives the content
 * insets. User actions run the other way, from the buttons and keys into the view model or the
 * settings.
 */
#include "Features/Diff/DiffView.h"

#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Services/Settings/AppSettings.h"
#include "Core/Utilities/Localized.h"
#include "DesignSystem/Components/FileRow.h"
#include "DesignSystem/DesignKit.h"
#include "DesignSystem/GlassBackground.h"
#include "DesignSystem/HiddenShortcut.h"
#include "DesignSystem/PlainLabel.h"
#include "DesignSystem/ViewEnvironment.h"
#include "Features/Diff/DiffViewButtons.h"
#include "Features/Diff/DiffViewModel.h"
#include "Features/Diff/ImageDiffView.h"
#include "Features/Diff/RenamedLabel.h"
#include "Features/Diff/SectionedDiffView.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <utility>

namespace nemora {

namespace {

constexpr int headerPadding = 10;
constexpr int headerMargin = 8;
constexpr int contentPadding = 12;

// A notice in the secondary colour and a monospaced font, leading, in a
// scroll view of its own.
QScrollArea* addNotice(QStackedWidget& stack, const QString& text) {
    auto* scroll = new QScrollArea(&stack);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* label = new PlainLabel(text, scroll);
    label->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setContentsMargins(contentPadding, contentPadding, contentPadding, contentPadding);
    // The scroll area takes ownership of the label; refresh() later reaches it through widget() to
    // change its text.
    scroll->setWidget(label);
    stack.addWidget(scroll);
    return scroll;
}

}  // namespace

// The order matters: refresh() uses the pages, the header, the buttons and the shortcuts, so it
// runs after all of them exist. It is also needed once here, because the connected signals report
// only later changes.
DiffView::DiffView(DiffViewModel& viewModel, AppSettings& settings, FileOpening* opener, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel), settings_(settings) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    layout->addWidget(stack_);
    buildPages(opener);
    buildHeader();
    bindHunkKeys();
    observeChanges();
    refresh();
}

// Notices, the image diff and the text diff, one page each.
void DiffView::buildPages(FileOpening* opener) {
    unchangedPage_ = addNotice(*stack_, Localized(QStringLiteral("diff.view.contentUnchanged")));

    imagePage_ = new QScrollArea(stack_);
    imagePage_->setWidgetResizable(true);
    imagePage_->setFrameShape(QFrame::NoFrame);
    auto* imageHolder = new QWidget(imagePage_);
    auto* imageLayout = new QVBoxLayout(imageHolder);
    imageLayout->setContentsMargins(contentPadding, contentPadding, contentPadding, contentPadding);
    image_ = new ImageDiffView(imageHolder);
    imageLayout->addWidget(image_);
    imageLayout->addStretch(1);
    imagePage_->setWidget(imageHolder);
    stack_->addWidget(imagePage_);

    table_ = new SectionedDiffView(viewModel_, opener, stack_);
    // Applies the current setting once; later changes arrive through isSplitViewChanged.
    table_->setSplitView(settings_.isSplitView());
    stack_->addWidget(table_);

    // These two notices depend on the selected file, so they start empty and refresh() fills them
    // just before showing them.
    modePage_ = addNotice(*stack_, QString());
    failurePage_ = addNotice(*stack_, QString());
    emptyPage_ = addNotice(*stack_, Localized(QStringLiteral("diff.view.noContent")));
}

void DiffView::buildHeader() {
    // The header floats over the content, which starts below it and scrolls under it.
    header_ = new GlassBackground(this);
    header_->setWindowTint();
    auto* bar = new QHBoxLayout(header_);
    bar->setContentsMargins(headerPadding, headerPadding, headerPadding, headerPadding);
    const auto selected = viewModel_.selectedFile();
    // Both labels need a file to be constructed. With nothing selected they get this one with an
    // empty path, and refreshHeader() hides them until there is a real selection.
    const GitFile placeholder = selected.value_or(GitFile::unstaged(kelvane::WorkingTreeFile("", std::nullopt, std::nullopt)));
    renamedLabel_ = new RenamedLabel(placeholder, header_);
    renamedLabel_->setObjectName(QStringLiteral("renamedLabel"));
    fileRow_ = new FileRow(placeholder, header_);
    fileRow_->setObjectName(QStringLiteral("fileRow"));
    bar->addWidget(renamedLabel_);
    bar->addWidget(fileRow_, 1);
    bar->addStretch(0);
    buttons_ = new DiffViewButtons(header_);
    // Widens the cancel key from the button row to the whole view, so it also works while the
    // focus is in the diff content.
    buttons_->setShortcutScope(this);
    connect(buttons_, &DiffViewButtons::actionTriggered, this, [this](DiffViewButtons::Action action) {
        switch (action) {
        case DiffViewButtons::Action::toggleSplit: toggleSplit(); break;
        case DiffViewButtons::Action::stageFile: viewModel_.stageSelectedFile(AnalyticsSource::button); break;
        case DiffViewButtons::Action::unstageFile: viewModel_.unstageSelectedFile(AnalyticsSource::button); break;
        case DiffViewButtons::Action::discardFile: viewModel_.discardFile(AnalyticsSource::button); break;
        // Cancelling clears the selection and does not hide the view itself.
        case DiffViewButtons::Action::cancel: viewModel_.setSelectedFile(std::nullopt); break;
        }
    });
    bar->addWidget(buttons_, 0);
    header_->raise();
}

void DiffView::bindHunkKeys() {
    // One binding per key: the first hunk's buttons only show these.
    const auto bind = [this](Qt::Key key, std::function<void()> action) {
        return new HiddenShortcut(KeyboardShortcut{key, Qt::AltModifier}, this, std::move(action), true);
    };
    // The lambdas outlive this function, so they copy the pointer; the view model outlives the
    // view, which keeps it valid.
    DiffViewModel* model = &viewModel_;
    stageShortcut_ = bind(Qt::Key_S, [model] { model->applyFirstHunkStage(); });
    unstageShortcut_ = bind(Qt::Key_U, [model] { model->applyFirstHunkUnstage(); });
    discardShortcut_ = bind(Qt::Key_D, [model] { model->applyFirstHunkDiscard(); });
    revertShortcut_ = bind(Qt::Key_R, [model] { model->applyFirstHunkRevert(); });
}

void DiffView::observeChanges() {
    // These signals share one slot that recomputes everything from the current state, so it does
    // not matter in which order they arrive or whether several fire for one change.
    connect(&viewModel_, &DiffViewModel::hunkModelsChanged, this, &DiffView::refresh);
    connect(&viewModel_, &DiffViewModel::isRenderedChanged, this, &DiffView::refresh);
    connect(&viewModel_, &DiffViewModel::imageChanged, this, &DiffView::refresh);
    connect(&viewModel_, &DiffViewModel::modeChangeChanged, this, &DiffView::refresh);
    connect(&viewModel_, &DiffViewModel::loadFailureChanged, this, &DiffView::refresh);
    connect(&viewModel_.session().selection(), &RepositorySelectionController::selectedFileChanged, this,
            &DiffView::refresh);
    // The split setting plays no part in choosing the page, so only the table and the header need
    // updating.
    connect(&settings_, &AppSettings::isSplitViewChanged, this, [this] {
        table_->setSplitView(settings_.isSplitView());
        refreshHeader();
    });
    connect(&ViewEnvironment::application(), &ViewEnvironment::anyChanged, this, [this] {
        applyButtonEnvironment();
        layoutHeader();
    });
}

DiffView::~DiffView() = default;

// The order of the tests is the priority. An image is used only without hunks, and it may show
// before rendering has finished. A failure or a changed mode counts only once rendering is done
// without hunks: with both present, the result is failure, and with neither it is noContent.
DiffView::Content DiffView::contentFor(bool shouldShowFileContentUnchanged, bool hasHunks, bool hasImage,
                                       bool isRendered, bool hasModeChange, bool hasFailure) {
    if (shouldShowFileContentUnchanged) return Content::unchanged;
    if (!hasHunks && hasImage) return Content::image;
    if (hasHunks || !isRendered) return Content::table;
    if (hasFailure) return Content::failure;
    if (hasModeChange) return Content::modeChange;
    return Content::noContent;
}

// Reads the answer back from the page on display rather than from the view model, so it tells what
// the last refresh() chose.
DiffView::Content DiffView::content() const {
    const QWidget* page = stack_->currentWidget();
    if (page == imagePage_) return Content::image;
    if (page == table_) return Content::table;
    if (page == emptyPage_) return Content::noContent;
    if (page == modePage_) return Content::modeChange;
    if (page == failurePage_) return Content::failure;
    return Content::unchanged;
}

QWidget& DiffView::header() const { return *header_; }

// Any character other than s, u or d yields the revert shortcut, not just r.
HiddenShortcut& DiffView::hunkShortcut(char key) const {
    switch (key) {
    case 's': return *stageShortcut_;
    case 'u': return *unstageShortcut_;
    case 'd': return *discardShortcut_;
    default: return *revertShortcut_;
    }
}

// Safe to call repeatedly, since it derives the page, header and shortcuts afresh each time. The
// optionals are dereferenced only in the cases that contentFor() returns when the matching flag
// was true.
void DiffView::refresh() {
    const auto& modeChange = viewModel_.modeChange();
    const auto& failure = viewModel_.loadFailure();
    const auto content = contentFor(viewModel_.shouldShowFileContentUnchanged(), !viewModel_.hunkModels().empty(),
                                    viewModel_.image().has_value(), viewModel_.isRendered(), modeChange.has_value(),
                                    failure.has_value());
    QWidget* page = table_;
    switch (content) {
    case Content::unchanged: page = unchangedPage_; break;
    case Content::image:
        image_->setImage(*viewModel_.image());
        page = imagePage_;
        break;
    case Content::table: page = table_; break;
    case Content::modeChange:
        static_cast<QLabel*>(modePage_->widget())
            ->setText(Localized(QStringLiteral("diff.view.modeChanged"), QString::fromStdString(modeChange->oldMode),
                                QString::fromStdString(modeChange->newMode)));
        page = modePage_;
        break;
    case Content::failure:
        static_cast<QLabel*>(failurePage_->widget())->setText(*failure);
        page = failurePage_;
        break;
    case Content::noContent: page = emptyPage_; break;
    }
    // The page is filled before it becomes current, so it does not appear with the previous file's
    // content.
    stack_->setCurrentWidget(page);
    refreshHeader();
    refreshShortcuts();
}

// Shows one label at most: the renamed label when it has a text for the file, otherwise the file
// row, and neither without a selection. The buttons are configured before layoutHeader() because
// their width decides whether titles fit.
void DiffView::refreshHeader() {
    const auto file = viewModel_.selectedFile();
    const bool renamed = file && RenamedLabel::text(*file).has_value();
    if (file) {
        renamedLabel_->setFile(*file);
        fileRow_->setFile(*file);
    }
    renamedLabel_->setVisible(renamed);
    fileRow_->setVisible(file && !renamed);
    buttons_->configure(file, settings_.isSplitView(), viewModel_.shouldShowFileContentUnchanged());
    applyButtonEnvironment();
    layoutHeader();
}

// Hints need both the surrounding environment's consent and a selected file. Whether titles show
// is left to layoutHeader(), which knows the available width.
void DiffView::applyButtonEnvironment() {
    const bool selected = viewModel_.selectedFile().has_value();
    auto& environment = ViewEnvironment::of(buttons_);
    environment.setShowShortcutHints(ViewEnvironment::showShortcutHints(this) && selected);
    environment.setAnimatesButtonTitles(selected);
}

// Every key needs at least one hunk and the matching kind of selection. For an unstaged file with
// hunks, stage and discard work while unstage and revert are off.
void DiffView::refreshShortcuts() {
    const bool hasHunks = !viewModel_.hunkModels().empty();
    stageShortcut_->setDisabled(!hasHunks || !viewModel_.isUnstagedSelection());
    unstageShortcut_->setDisabled(!hasHunks || !viewModel_.isStagedSelection());
    discardShortcut_->setDisabled(!hasHunks || !viewModel_.isUnstagedSelection());
    revertShortcut_->setDisabled(!hasHunks || !viewModel_.isCommittedSelection());
}

void DiffView::toggleSplit() {
    settings_.setIsSplitView(!settings_.isSplitView());
    // Read after the flip, so the tracked value is the new mode.
    viewModel_.trackDiffModeChanged(settings_.isSplitView());
}

// No layout manages the header, so each resize must place it again and decide anew whether the
// titles fit.
void DiffView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutHeader();
}

void DiffView::layoutHeader() {
    // The path comes first: where it and the titled buttons do not fit side
    // by side, the buttons show their icons only rather than cut the path.
    const int headerWidth = std::max(0, width() - 2 * headerMargin);
    // isVisibleTo() asks whether the label would show along with the header, so the choice is
    // right even before the window is on screen.
    const QWidget* label = renamedLabel_->isVisibleTo(header_) ? static_cast<QWidget*>(renamedLabel_) : fileRow_;
    // Example: a view 600 wide gives a header of 600 - 16 = 584, and with a spacing of 8 the room
    // is 584 - 20 - 8 = 556. A label of 300 and buttons of 260 need 560, so the titles are
    // dropped.
    const int room = headerWidth - 2 * headerPadding - header_->layout()->spacing();
    const bool titlesFit = label->sizeHint().width() + buttons_->widthWithTitles() <= room;
    ViewEnvironment::of(buttons_).setShowButtonTitles(titlesFit && ViewEnvironment::showButtonTitles(this));
    // Measured after the titles are switched, since they can change the size hint.
    const int height = header_->sizeHint().height();
    header_->setGeometry(headerMargin, headerMargin, headerWidth, height);
    header_->raise();
    // Counts the margin above and below the header: a height of 44 reserves 44 + 16 = 60.
    setTopBarHeight(height + 2 * headerMargin);
}

void DiffView::setTopBarHeight(int height) {
    // Layout runs on every resize, but the insets need touching only when the height really
    // changes.
    if (height == topBarHeight_) return;
    topBarHeight_ = height;
    table_->setTopInset(height);
    // These pages keep their usual padding below the header: a bar height of 60 gives a top margin
    // of 72.
    const int top = height + contentPadding;
    unchangedPage_->widget()->setContentsMargins(contentPadding, top, contentPadding, contentPadding);
    emptyPage_->widget()->setContentsMargins(contentPadding, top, contentPadding, contentPadding);
    imagePage_->widget()->layout()->setContentsMargins(contentPadding, top, contentPadding, contentPadding);
}

}  // namespace nemora
