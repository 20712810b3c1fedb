#pragma once

#include "Core/Domain/GitFile.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

namespace nemora {

class FileRow;
class SecondaryButton;

// A file row that shows one icon button at its trailing edge while the
// mouse is over it.
class FileRowWithHoverAction : public QWidget {
    Q_OBJECT

public:
    struct HoverButton {
        std::function<void()> action;
        QString iconName;
        QColor iconColor;
    };

    FileRowWithHoverAction(GitFile file, std::optional<HoverButton> hoverButton, QWidget* parent = nullptr);

    bool isHovered() const { return isHovered_; }
    SecondaryButton* button() const { return button_; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setHovered(bool hovered);

    FileRow* row_;
    SecondaryButton* button_ = nullptr;
    bool isHovered_ = false;
};

}  // namespace nemora
