/*
 * Turns a file's change type and staging kind into a row of hunk buttons and reports their clicks
 * through one signal. buttonsFor computes a plain list of specs, configure compares it with the
 * list applied last and rebuilds the widgets on a difference, and each click emits the action its
 * widget was built with. No separate list of widgets is kept: buttonWidgets reads them back from
 * the layout.
 */
#include "Features/Diff/HunkButtons.h"

#include "Core/Utilities/Localized.h"
#include "DesignSystem/Components/SecondaryButton.h"
#include "DesignSystem/DesignKit.h"

#include <QHBoxLayout>

namespace nemora {

namespace {

QColor hunkRed() {
    return DesignKit::Color::red();
}

QColor hunkGreen() {
    return DesignKit::Color::green();
}


std::optional<KeyboardShortcut> optionKey(bool isPrimaryHunk, Qt::Key key) {
    if (!isPrimaryHunk) return std::nullopt;
    return KeyboardShortcut{key, Qt::AltModifier};
}

}  // namespace

std::vector<HunkButtons::Button> HunkButtons::buttonsFor(const std::optional<GitFile>& file, bool isPrimaryHunk) {
    if (!file || file->changeType().kind() != kelvane::GitChangeType::Case::modified) return {};
    switch (file->kind()) {
    case GitFile::Case::unstaged:
        return {{Action::discard, QStringLiteral("diff.hunkButtons.discard"), QStringLiteral("xmark.bin"), hunkRed(),
                 optionKey(isPrimaryHunk, Qt::Key_D)},
                {Action::stage, QStringLiteral("diff.hunkButtons.stage"), QStringLiteral("tray.and.arrow.down"), hunkGreen(),
                 optionKey(isPrimaryHunk, Qt::Key_S)}};
    case GitFile::Case::staged:
        return {{Action::unstage, QStringLiteral("diff.hunkButtons.unstage"), QStringLiteral("tray.and.arrow.up"), hunkRed(),
                 optionKey(isPrimaryHunk, Qt::Key_U)}};
    case GitFile::Case::committed:
        return {{Action::revert, QStringLiteral("diff.hunkButtons.revert"), QStringLiteral("arrow.uturn.backward"),
                 QColor(Qt::transparent), optionKey(isPrimaryHunk, Qt::Key_R)}};
    }
    // Reached when the kind matches none of the cases above; the empty list shows no buttons.
    return {};
}

HunkButtons::HunkButtons(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
}

void HunkButtons::configure(const std::optional<GitFile>& file, bool isPrimaryHunk) {
    std::vector<Button> buttons = buttonsFor(file, isPrimaryHunk);
    // The comparison covers the shortcut too, so a hunk that becomes or stops being the primary
    // one gets new buttons.
    if (buttons == buttons_) return;
    buttons_ = std::move(buttons);
    // Deleting a widget also takes its item out of the layout, so the pointers are gathered in a
    // vector first instead of being deleted while the layout is walked.
    for (SecondaryButton* old : buttonWidgets()) delete old;
    for (const Button& spec : buttons_) {
        auto* button = new SecondaryButton(this);
        button->setTitle(Localized(spec.titleKey));
        button->setIconName(spec.iconName);
        button->setColor(spec.color);
        button->setShortcutHint(spec.shortcut);
        button->setFocusPolicy(Qt::NoFocus);
        // The action is captured by value because spec refers to an element of buttons_, which a
        // later configure replaces.
        connect(button, &SecondaryButton::clicked, this,
                [this, action = spec.action] { emit actionTriggered(action); });
        layout()->addWidget(button);
    }
    updateGeometry();
}

std::vector<SecondaryButton*> HunkButtons::buttonWidgets() const {
    std::vector<SecondaryButton*> widgets;
    for (int i = 0; i < layout()->count(); ++i) {
        if (auto* button = qobject_cast<SecondaryButton*>(layout()->itemAt(i)->widget())) widgets.push_back(button);
    }
    return widgets;
}

}  // namespace nemora
