#pragma once

#include "Core/Utilities/Clock.h"
#include "DesignSystem/ClockedTransition.h"
#include "DesignSystem/KeyboardShortcut.h"

#include <QAbstractButton>

class QGraphicsOpacityEffect;

#include <optional>

namespace nemora {

class AccentSpinner;

// The icon button of the main toolbar and the inspector header. While
// loading an accent spinner takes the icon's place (the two cross-fade) and
// the button refuses clicks.
// The tooltip is the help text (else the title), followed by the shortcut's
// glyphs when it has one.
class ToolbarButton : public QAbstractButton {
    Q_OBJECT

public:
    ToolbarButton(const QString& title, const QString& systemImage, QWidget* parent = nullptr,
                  Clock& clock = Clock::steady());

    void setLoading(bool loading);
    bool isLoading() const { return isLoading_; }
    void setKeyboardShortcut(const std::optional<KeyboardShortcut>& shortcut);
    void setHelp(const std::optional<QString>& help);
    QString systemImage() const { return systemImage_; }
    AccentSpinner* spinner() const { return spinner_; }
    // How much of the icon shows now: 0 while loading, 1 otherwise, in
    // between while one gives way to the other. The spinner shows the rest.
    double iconOpacity() const;

    static QString resolvedHelpText(const QString& title, const std::optional<QString>& help,
                                    const std::optional<KeyboardShortcut>& shortcut);

    static constexpr int iconSide = 16;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshToolTip();
    void refreshSpinner();
    QRect iconRect() const;

    QString systemImage_;
    bool isLoading_ = false;
    std::optional<KeyboardShortcut> shortcut_;
    std::optional<QString> help_;
    AccentSpinner* spinner_;
    QGraphicsOpacityEffect* spinnerOpacity_;
    ClockedTransition transition_;
};

}  // namespace nemora
