#pragma once

#include "Core/Domain/GitFile.h"
#include "DesignSystem/KeyboardShortcut.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace nemora {

class SecondaryButton;

// The buttons of one hunk header: discard and stage for a modified unstaged
// file, unstage for a modified staged one, revert for a modified file of a
// commit, nothing otherwise. The first hunk's buttons show Alt+D/S/U/R; the
// diff view binds those keys, so the buttons only show them.
class HunkButtons : public QWidget {
    Q_OBJECT

public:
    enum class Action { discard, stage, unstage, revert };

    struct Button {
        Action action;
        QString titleKey;
        QString iconName;
        QColor color;
        std::optional<KeyboardShortcut> shortcut;

        friend bool operator==(const Button&, const Button&) = default;
    };

    static std::vector<Button> buttonsFor(const std::optional<GitFile>& file, bool isPrimaryHunk);

    explicit HunkButtons(QWidget* parent = nullptr);

    // Rebuilds the buttons only when the set changes.
    void configure(const std::optional<GitFile>& file, bool isPrimaryHunk);
    const std::vector<Button>& buttons() const { return buttons_; }
    std::vector<SecondaryButton*> buttonWidgets() const;

signals:
    void actionTriggered(nemora::HunkButtons::Action action);

private:
    std::vector<Button> buttons_;
};

}  // namespace nemora
