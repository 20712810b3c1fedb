/*
 * Turns the selected file and the view mode into a row of buttons and reports clicks as actions,
 * leaving their effect to the receiver. buttonsFor() decides on plain descriptions, and
 * configure() builds widgets from them only when they differ from the current ones. The cancel key
 * is a separate shortcut on a scope widget, so it survives rebuilding the row; clicks and that key
 * meet in trigger().
 */
#include "Features/Diff/DiffViewButtons.h"

#include "Core/Utilities/Localized.h"
#include "DesignSystem/Components/PrimaryButton.h"
#include "DesignSystem/DesignKit.h"

#include <QHBoxLayout>
#include <QShortcut>

namespace nemora {

namespace {

KeyboardShortcut ctrl(Qt::Key key) {
    return {key, Qt::ControlModifier};
}

const KeyboardShortcut escape{Qt::Key_Escape, Qt::NoModifier};

}  // namespace

// The order here is the order on screen. An unstaged file with changed content gets toggle,
// discard, stage, cancel; a staged one gets toggle, unstage, cancel. Without a file only toggle
// and cancel remain, and unchanged content drops the toggle.
std::vector<DiffViewButtons::Button> DiffViewButtons::buttonsFor(const std::optional<GitFile>& file, bool isSplitView,
                                                                 bool shouldShowFileContentUnchanged) {
    std::vector<Button> buttons;
    if (!shouldShowFileContentUnchanged) {
        buttons.push_back(isSplitView ? Button{Action::toggleSplit, QStringLiteral("diff.buttons.hunkView"),
                                               QStringLiteral("square.text.square"), DesignKit::Color::blue(), ctrl(Qt::Key_Y)}
                                      : Button{Action::toggleSplit, QStringLiteral("diff.buttons.splitView"),
                                               QStringLiteral("square.split.2x1"), DesignKit::Color::blue(), ctrl(Qt::Key_Y)});
    }
    const bool isUnstaged = file && file->kind() == GitFile::Case::unstaged;
    const bool isStaged = file && file->kind() == GitFile::Case::staged;
    if (isUnstaged) {
        buttons.push_back({Action::discardFile, QStringLiteral("contextMenu.unstagedFile.discard"),
                           QStringLiteral("trash.fill"), DesignKit::Color::red(), ctrl(Qt::Key_D)});
    } else if (isStaged) {
        buttons.push_back({Action::unstageFile, QStringLiteral("diff.buttons.unstageFile"),
                           QStringLiteral("tray.and.arrow.up.fill"), DesignKit::Color::red(), ctrl(Qt::Key_U)});
    }
    if (isUnstaged) {
        buttons.push_back({Action::stageFile, QStringLiteral("diff.buttons.stageFile"),
                           QStringLiteral("tray.and.arrow.down.fill"), DesignKit::Color::green(), ctrl(Qt::Key_S)});
    }
    // Added unconditionally, so the row is never empty; without a title key it shows its icon
    // only.
    buttons.push_back({Action::cancel, std::nullopt, QStringLiteral("xmark"), QColor(Qt::transparent), escape});
    return buttons;
}

DiffViewButtons::DiffViewButtons(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    setShortcutScope(this);
}

DiffViewButtons::~DiffViewButtons() {
    // The shortcut lives on the scope, which may outlive this row.
    delete cancelShortcut_.data();
}

void DiffViewButtons::setShortcutScope(QWidget* scope) {
    // The scope owns the shortcut, so the old one must go first, or the previous scope would keep
    // reacting to the key. A null scope leaves no cancel key at all.
    delete cancelShortcut_.data();
    if (!scope) return;
    cancelShortcut_ = new QShortcut(escape.sequence(), scope);
    // Limits the key to the times when the focus is on the scope or one of its children.
    cancelShortcut_->setContext(Qt::WidgetWithChildrenShortcut);
    connect(cancelShortcut_, &QShortcut::activated, this, [this] { trigger(Action::cancel); });
}

void DiffViewButtons::configure(const std::optional<GitFile>& file, bool isSplitView,
                                bool shouldShowFileContentUnchanged) {
    std::vector<Button> buttons = buttonsFor(file, isSplitView, shouldShowFileContentUnchanged);
    // The flag makes the first call build; later calls with equal descriptions keep the existing
    // widgets.
    if (built_ && buttons == buttons_) return;
    built_ = true;
    buttons_ = std::move(buttons);
    // buttonWidgets() returns a separate list, so deleting a button, which also removes it from
    // the layout, does not disturb this loop.
    for (PrimaryButton* old : buttonWidgets()) delete old;
    for (const Button& spec : buttons_) {
        auto* button = new PrimaryButton(this);
        if (spec.titleKey) button->setTitle(Localized(*spec.titleKey));
        button->setIconName(spec.iconName);
        button->setColor(spec.color);
        if (spec.action == Action::cancel) {
            // Only displays the key: setShortcutScope() already binds it, and a second binding
            // would make it ambiguous.
            button->setShortcutHint(spec.shortcut);
        } else {
            button->setKeyboardShortcut(spec.shortcut);
        }
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &PrimaryButton::clicked, this, [this, action = spec.action] { trigger(action); });
        layout()->addWidget(button);
    }
    updateGeometry();
}

std::vector<PrimaryButton*> DiffViewButtons::buttonWidgets() const {
    std::vector<PrimaryButton*> widgets;
    for (int i = 0; i < layout()->count(); ++i) {
        if (auto* button = qobject_cast<PrimaryButton*>(layout()->itemAt(i)->widget())) widgets.push_back(button);
    }
    return widgets;
}

int DiffViewButtons::widthWithTitles() const {
    const std::vector<PrimaryButton*> widgets = buttonWidgets();
    int width = 0;
    for (const PrimaryButton* button : widgets) width += button->widthWithTitle();
    // Gaps lie between buttons only: widths of 100, 80 and 30 with a spacing of 8 give 210 + 16 =
    // 226. The test also keeps the unsigned size from wrapping when the row is empty.
    if (widgets.size() > 1) width += layout()->spacing() * static_cast<int>(widgets.size() - 1);
    return width;
}

void DiffViewButtons::trigger(Action action) {
    emit actionTriggered(action);
}

}  // namespace nemora
