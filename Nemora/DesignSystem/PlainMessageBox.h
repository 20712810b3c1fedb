#pragma once

#include <QMessageBox>

namespace nemora {

// The one message box of the application: its text and informative text are
// plain text and it opens no link. QMessageBox guesses rich text and opens
// links of its informative text in the browser; an error or a name from
// others must show as written instead.
class PlainMessageBox : public QMessageBox {
    Q_OBJECT

public:
    explicit PlainMessageBox(QWidget* parent = nullptr);

    // Sets the informative text and keeps its label plain (the box makes
    // that label on first use, with rich text guessed and links opened).
    void setInformativeText(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void keepLabelsPlain();
};

}  // namespace nemora
