#pragma once

#include "Core/Utilities/Clock.h"
#include "DesignSystem/ClockedTransition.h"
#include "DesignSystem/KeyboardShortcut.h"

#include <QAbstractButton>
#include <QColor>
#include <QMargins>
#include <QMetaObject>
#include <QPointer>

#include <optional>

namespace nemora {

class AccentSpinner;
class ShortcutHintMonitor;

// The text-and-icon button of dialogs, sheets, panes and rows: a capsule
// (tinted glass for primary, untinted material for secondary) around an
// optional icon and title. While loading the icon gives way to a spinner;
// the button stays clickable, so callers that must refuse a second click
// disable it themselves. While the user holds the modifier of its shortcut
// it shows the shortcut's glyphs beside the title. Changes of loading, hint
// and (when the environment animates titles) title fade and resize on the
// bouncy spring. Listen to clicked().
class ActionButton : public QAbstractButton {
    Q_OBJECT

public:
    enum class Style { primary, secondary };

    struct HeldModifiers {
        bool command = false;
        bool option = false;
        bool shift = false;
    };

    explicit ActionButton(Style style, QWidget* parent = nullptr, Clock& clock = Clock::steady());
    ~ActionButton() override;

    Style style() const { return style_; }
    void setTitle(const std::optional<QString>& title);
    const std::optional<QString>& title() const { return title_; }
    // A symbol name (see SystemSymbol).
    void setIconName(const std::optional<QString>& iconName);
    const std::optional<QString>& iconName() const { return iconName_; }
    // Tint of the capsule and the content; transparent means none.
    void setColor(const QColor& color);
    QColor color() const { return color_; }
    void setLoading(bool loading);
    bool isLoading() const { return isLoading_; }
    // Bound to the button and shown as its hint.
    void setKeyboardShortcut(const std::optional<KeyboardShortcut>& shortcut);
    const std::optional<KeyboardShortcut>& keyboardShortcut() const { return shortcut_; }
    // Shown as the hint only, for a key another control binds.
    void setShortcutHint(const std::optional<KeyboardShortcut>& shortcut);
    // Shown instead while Shift is held together with Ctrl.
    void setShiftAlternateHint(const std::optional<KeyboardShortcut>& hint);

    // With titles switched off a button with an icon shows only its icon; a
    // button without an icon keeps its title.
    static bool iconOnly(bool hasTitle, bool hasIcon, bool showButtonTitles);
    // `held` is absent without a monitor.
    static std::optional<KeyboardShortcut> displayedHint(const std::optional<KeyboardShortcut>& shortcut,
                                                         const std::optional<KeyboardShortcut>& shiftAlternate,
                                                         const std::optional<HeldModifiers>& held,
                                                         bool showShortcutHints, bool showButtonTitles);

    bool isIconOnly() const;
    bool isTitleShown() const;
    std::optional<KeyboardShortcut> displayedHint() const;
    QMargins contentPadding() const;
    QColor foregroundColor() const;
    // The capsule's tint: none for secondary or a transparent colour.
    std::optional<QColor> capsuleTint() const;
    // The widget showing the spinner while loading.
    AccentSpinner* spinner() const { return spinner_; }

    // The size the content takes once any change has settled; sizeHint()
    // moves towards it.
    QSize targetSize() const;
    // The width it takes once settled with its title shown, whatever the
    // environment says now.
    int widthWithTitle() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool isAnimating() const { return transition_.isRunning(); }

    static constexpr int iconSize = 14;
    static constexpr int spinnerSize = 16;
    static constexpr int spacing = 6;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // What the content shows; a change between two of them is animated.
    struct Shown {
        QString title;
        QString hint;
        bool loading = false;
        int width = 0;

        friend bool operator==(const Shown&, const Shown&) = default;
    };

    Shown shownNow() const;
    int sizeHintWidth() const;
    void refreshEnvironment();
    void contentChanged();
    QRect leadingRect() const;
    QString hintText() const;

    Style style_;
    std::optional<QString> title_;
    std::optional<QString> iconName_;
    QColor color_{Qt::transparent};
    bool isLoading_ = false;
    std::optional<KeyboardShortcut> shortcut_;
    std::optional<KeyboardShortcut> shiftAlternateHint_;
    AccentSpinner* spinner_;
    QPointer<ShortcutHintMonitor> monitor_;
    QList<QMetaObject::Connection> monitorConnections_;
    Shown shown_;
    Shown from_;
    ClockedTransition transition_;
};

}  // namespace nemora
