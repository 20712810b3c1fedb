#pragma once

#include "DesignSystem/KeyboardShortcut.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace nemora {

class SecondaryButton;

// The line above a file list: the count and title, and the bulk button
// with its Ctrl+Shift key.
class ListHeader : public QWidget {
    Q_OBJECT

public:
    struct Content {
        QString title;
        qint64 count = 0;
        QColor titleColor;
        QString buttonTitle;
        QString buttonIcon;
        QColor buttonColor;
        bool showButton = true;
        bool isDisabled = false;
        std::optional<KeyboardShortcut> keyboardShortcut;
        qint64 selectedCount = 0;

        friend bool operator==(const Content&, const Content&) = default;
    };

    explicit ListHeader(QWidget* parent = nullptr);

    void setContent(const Content& content);
    const Content& content() const { return content_; }
    QString countText() const;
    SecondaryButton* button() const { return button_; }

signals:
    // The bulk button was clicked.
    void actionRequested();

private:
    Content content_;
    QLabel* label_;
    SecondaryButton* button_;
};

}  // namespace nemora
