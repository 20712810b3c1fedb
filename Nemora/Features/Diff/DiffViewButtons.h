#pragma once

#include "Core/Domain/GitFile.h"
#include "DesignSystem/KeyboardShortcut.h"

#include <QColor>
#include <QPointer>
#include <QShortcut>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace nemora {

class PrimaryButton;

// The buttons of the diff view's header, acting on the whole file: the
// unified/split toggle (Ctrl+Y), discard (Ctrl+D) or unstage (Ctrl+U), stage
// (Ctrl+S) and close (Escape). Escape works only while the focus is inside
// the shortcut scope (the diff view), so it never takes the key from another
// screen.
class DiffViewButtons : public QWidget {
    Q_OBJECT

public:
    enum class Action { toggleSplit, discardFile, unstageFile, stageFile, cancel };

    struct Button {
        Action action;
        std::optional<QString> titleKey;
        QString iconName;
        QColor color;
        KeyboardShortcut shortcut;

        friend bool operator==(const Button&, const Button&) = default;
    };

    static std::vector<Button> buttonsFor(const std::optional<GitFile>& file, bool isSplitView,
                                          bool shouldShowFileContentUnchanged);

    explicit DiffViewButtons(QWidget* parent = nullptr);
    ~DiffViewButtons() override;

    // Rebuilds the buttons only when what they show changes; the file's
    // identity alone changes nothing (the actions act on the current selection).
    void configure(const std::optional<GitFile>& file, bool isSplitView, bool shouldShowFileContentUnchanged);
    const std::vector<Button>& buttons() const { return buttons_; }
    std::vector<PrimaryButton*> buttonWidgets() const;
    // The row's width with every button's title shown.
    int widthWithTitles() const;

    // The widget whose focus tree Escape is bound to; this row until set.
    void setShortcutScope(QWidget* scope);

signals:
    void actionTriggered(nemora::DiffViewButtons::Action action);

private:
    void trigger(Action action);

    std::vector<Button> buttons_;
    bool built_ = false;
    QPointer<QShortcut> cancelShortcut_;
};

}  // namespace nemora
