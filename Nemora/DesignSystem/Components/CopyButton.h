#pragma once

#include <QPushButton>

namespace nemora {

// Copies a fixed text to the clipboard as plain text when clicked.
class CopyButton : public QPushButton {
    Q_OBJECT

public:
    CopyButton(const QString& title, const QString& copy, QWidget* parent = nullptr);

    void copyToClipboard() const;

private:
    QString copy_;
};

}  // namespace nemora
