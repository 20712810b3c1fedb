/*
 * Builds the shortcut sheet from one static table. columns() pairs localization keys with key
 * combinations; the constructor walks it, turning each section into a widget through
 * sectionWidget, which puts a KeyCap next to each row title. present() is the entry point that
 * creates the dialog and opens it. Rows that name a constant of ToolbarView or
 * CreateRefToolbarButton follow a change made there, while rows spelled with key() are literals
 * that have to be edited here whenever the view acting on them changes its key.
 */
#include "Features/Shortcuts/KeyboardShortcutsView.h"

#include "Core/Utilities/Localized.h"
#include "DesignSystem/Components/SecondaryButton.h"
#include "DesignSystem/PlainLabel.h"
#include "Features/Toolbar/CreateRefToolbarButton.h"
#include "Features/Toolbar/ToolbarView.h"

#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace nemora {

namespace {

constexpr auto ctrl = Qt::ControlModifier;
constexpr auto shift = Qt::ShiftModifier;
constexpr auto alt = Qt::AltModifier;

// Without modifiers the result is the bare key, as in the Escape row.
KeyboardShortcut key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { return KeyboardShortcut{key, modifiers}; }

// The key cap: the keys on a soft rounded fill.
class KeyCap : public PlainLabel {
public:
    KeyCap(const QString& text, QWidget* parent) : PlainLabel(text, parent) {
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // font() still returns the inherited font at this point, so the cap takes the fixed-width
        // family but keeps the size of the surrounding text.
        mono.setPointSizeF(font().pointSizeF());
        setFont(mono);
        // The label counts these margins in its size hint, which leaves room for the fill around
        // the text.
        setContentsMargins(10, 6, 10, 6);
    }

protected:
    // The fill goes down first and the label's own text on top of it; the other way round the fill
    // would tint the text.
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The text colour at 12 percent opacity gives a dark tint on a light theme and a light one
        // on a dark theme. It is read on each paint, so a palette change shows at the next
        // repaint.
        QColor fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(0.12);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
        // QLabel::paintEvent opens its own painter on this widget, and Qt allows one active
        // painter per device, so this one has to end first.
        painter.end();
        QLabel::paintEvent(event);
    }
};

// Titles are localized while the widget is built, so a sheet that is already open keeps the
// language it was built in.
QWidget* sectionWidget(const KeyboardShortcutsView::Section& section, QWidget* parent) {
    auto* widget = new QWidget(parent);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* title = new PlainLabel(Localized(section.titleKey), widget);
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    layout->addWidget(title);
    for (const auto& row : section.rows) {
        auto* line = new QHBoxLayout;
        // A long title wraps rather than widening its column past the sheet's edge.
        auto* rowTitle = new PlainLabel(Localized(row.titleKey), widget);
        rowTitle->setObjectName(QStringLiteral("shortcutTitle"));
        // Word wrap marks the policy as height-for-width: set it after the policy.
        rowTitle->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        rowTitle->setWordWrap(true);
        // The title takes all the spare width, which pushes the key caps to the right edge of the
        // column.
        line->addWidget(rowTitle, 1);
        auto* keys = new KeyCap(KeyboardShortcutsView::keyText(row.keys), widget);
        keys->setObjectName(QStringLiteral("shortcutKeys"));
        // The fixed policy keeps the cap at its size hint: it neither stretches nor shrinks when
        // the title beside it wraps to several lines.
        keys->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        line->addWidget(keys, 0, Qt::AlignVCenter);
        layout->addLayout(line);
    }
    return widget;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    // A plain frame draws its line in the foreground role's colour, so this role decides how the
    // divider looks.
    line->setForegroundRole(QPalette::Mid);
    return line;
}

}  // namespace

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. A key combination does not identify a row: Ctrl+S stands both for staging a file
// and for saving a conflict resolution.
const std::vector<KeyboardShortcutsView::Column>& KeyboardShortcutsView::columns() {
    static const std::vector<Column> columns{
        {
            {QStringLiteral("shortcuts.section.navigation"),
             {{QStringLiteral("shortcuts.navigation.showWorkingTree"), key(Qt::Key_T, ctrl)},
              {QStringLiteral("shortcuts.navigation.searchCommits"), key(Qt::Key_F, ctrl)},
              {QStringLiteral("shortcuts.navigation.filterSidebar"), key(Qt::Key_F, ctrl | shift)},
              {QStringLiteral("shortcuts.navigation.openRepo"), key(Qt::Key_O, ctrl)},
              {QStringLiteral("shortcuts.navigation.cloneRepo"), key(Qt::Key_O, ctrl | shift)},
              {QStringLiteral("app.menu.openInTerminal"), ToolbarView::terminalShortcut},
              {QStringLiteral("inspector.toolbar.help"), key(Qt::Key_0, ctrl)}}},
            {QStringLiteral("shortcuts.section.diff"),
             {{QStringLiteral("shortcuts.diff.splitHunkView"), key(Qt::Key_Y, ctrl)},
              {QStringLiteral("diff.buttons.stageFile"), key(Qt::Key_S, ctrl)},
              {QStringLiteral("diff.buttons.unstageFile"), key(Qt::Key_U, ctrl)},
              {QStringLiteral("contextMenu.unstagedFile.discard"), key(Qt::Key_D, ctrl)}}},
        },
        {
            {QStringLiteral("shortcuts.section.versionControl"),
             {{QStringLiteral("contextMenu.shared.push"), ToolbarView::pushShortcut},
              {QStringLiteral("toolbar.pull.title"), ToolbarView::pullShortcut},
              {QStringLiteral("toolbar.fetchAll.title"), ToolbarView::fetchShortcut},
              // One key, one row: which it does depends on where the focus is.
              {QStringLiteral("shortcuts.versionControl.checkoutOrCompose"), key(Qt::Key_C, ctrl)},
              {QStringLiteral("shortcuts.versionControl.createBranch"), CreateRefToolbarButton::shortcut},
              {QStringLiteral("shortcuts.versionControl.commit"), key(Qt::Key_V, ctrl)},
              {QStringLiteral("workingTree.commitSection.commitAndPush"), key(Qt::Key_V, ctrl | shift)}}},
            {QStringLiteral("shortcuts.section.history"),
             {{QStringLiteral("toolbar.undo.title"), ToolbarView::undoShortcut},
              {QStringLiteral("toolbar.redo.title"), ToolbarView::redoShortcut}}},
            {QStringLiteral("shortcuts.section.conflict"),
             {{QStringLiteral("shortcuts.conflict.saveResolution"), key(Qt::Key_S, ctrl)},
              {QStringLiteral("shortcuts.conflict.close"), key(Qt::Key_Escape)}}},
        },
        {
            {QStringLiteral("shortcuts.section.hunk"),
             {{QStringLiteral("shortcuts.hunk.stage"), key(Qt::Key_S, alt)},
              {QStringLiteral("shortcuts.hunk.unstage"), key(Qt::Key_U, alt)},
              {QStringLiteral("shortcuts.hunk.discard"), key(Qt::Key_D, alt)},
              {QStringLiteral("shortcuts.hunk.revert"), key(Qt::Key_R, alt)}}},
            {QStringLiteral("shortcuts.section.workingTree"),
             {{QStringLiteral("shortcuts.workingTree.stageAll"), key(Qt::Key_S, ctrl | shift)},
              {QStringLiteral("shortcuts.workingTree.unstageAll"), key(Qt::Key_U, ctrl | shift)},
              {QStringLiteral("shortcuts.workingTree.discardUnstaged"), key(Qt::Key_D, ctrl | shift)},
              {QStringLiteral("shortcuts.workingTree.discardAll"), key(Qt::Key_Backspace, ctrl)},
              {QStringLiteral("toolbar.stash.title"), key(Qt::Key_S, ctrl | alt)},
              {QStringLiteral("shortcuts.workingTree.popStash"), key(Qt::Key_P, ctrl | alt)},
              {QStringLiteral("shortcuts.workingTree.openInEditor"), key(Qt::Key_E, ctrl)},
              {QStringLiteral("shortcuts.workingTree.revealInFinder"), key(Qt::Key_R, ctrl)}}},
        },
    };
    return columns;
}

QString KeyboardShortcutsView::keyText(const KeyboardShortcut& keys) { return keys.nativeText(); }

KeyboardShortcutsView::KeyboardShortcutsView(QWidget* parent) : QDialog(parent) {
    setWindowTitle(Localized(QStringLiteral("shortcuts.view.heading")));
    // Set before the dialog is shown, because Qt does not apply a new modality to a window that is
    // already visible.
    setWindowModality(Qt::WindowModal);
    setMinimumSize(minimumWidth, minimumHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);

    auto* header = new QHBoxLayout;
    auto* heading = new PlainLabel(Localized(QStringLiteral("shortcuts.view.heading")), this);
    QFont title = heading->font();
    // Scales the inherited size instead of fixing one: a 10 pt font gives a 15 pt heading.
    title.setPointSizeF(title.pointSizeF() * 1.5);
    title.setBold(true);
    heading->setFont(title);
    header->addWidget(heading);
    header->addStretch(1);
    close_ = new SecondaryButton(this);
    close_->setObjectName(QStringLiteral("closeShortcuts"));
    close_->setIconName(QStringLiteral("xmark"));
    close_->setColor(Qt::transparent);
    // Escape triggers the button, so the key and the mouse close the sheet through the same
    // clicked connection.
    close_->setKeyboardShortcut(KeyboardShortcut{Qt::Key_Escape, Qt::NoModifier});
    // Keeps the button out of the tab order and from taking the focus when the sheet opens.
    close_->setFocusPolicy(Qt::NoFocus);
    connect(close_, &QAbstractButton::clicked, this, &QDialog::reject);
    header->addWidget(close_);
    layout->addLayout(header);

    auto* scroll = new QScrollArea(this);
    // The content follows the width of the viewport, which is what makes long row titles wrap.
    // With the horizontal bar switched off, content wider than the viewport could not be scrolled
    // to with a bar.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    auto* columnsLayout = new QHBoxLayout(content);
    columnsLayout->setContentsMargins(0, 0, 0, 0);
    columnsLayout->setSpacing(32);
    // One entry per column, read in step with the loop below: a column added to columns() needs an
    // entry here too, or the read runs past the end of the array.
    const int spacings[] = {24, 20, 20};
    int index = 0;
    for (const Column& column : columns()) {
        auto* columnWidget = new QWidget(content);
        auto* columnLayout = new QVBoxLayout(columnWidget);
        columnLayout->setContentsMargins(0, 0, 0, 0);
        columnLayout->setSpacing(spacings[index++]);
        bool first = true;
        for (const Section& section : column) {
            // The divider goes before each section except the first, so none trails at the bottom
            // of a column.
            if (!first) columnLayout->addWidget(divider(columnWidget));
            first = false;
            columnLayout->addWidget(sectionWidget(section, columnWidget));
        }
        columnLayout->addStretch(1);
        // Equal stretch shares the width evenly. At the minimum of 940, less 48 for the margins
        // and 64 for the two gaps, 828 remain, about 276 per column before any scroll bar. Top
        // alignment lets columns of different heights start on one line.
        columnsLayout->addWidget(columnWidget, 1, Qt::AlignTop);
    }
    // The layout must already be set on the content when the scroll area takes it over, otherwise
    // Qt does not show the content.
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);
}

KeyboardShortcutsView* KeyboardShortcutsView::present(QWidget* parent) {
    auto* view = new KeyboardShortcutsView(parent);
    // Closing through reject() honours this attribute as well, so the returned pointer dangles
    // once the user dismisses the sheet; a caller that keeps it needs a guarded pointer.
    view->setAttribute(Qt::WA_DeleteOnClose);
    // Returns at once instead of running a nested event loop, so the caller continues while the
    // sheet is still open.
    view->open();
    return view;
}

}  // namespace nemora
