#pragma once

#include <QLabel>

namespace nemora {

// The one label of the application: its text is always plain text. A
// QLabel guesses rich text from what it is given, so a file name or a
// server's message shaped like markup would be drawn as markup, load an
// image or show a link; this label never does, whatever it is given.
class PlainLabel : public QLabel {
    Q_OBJECT

public:
    explicit PlainLabel(QWidget* parent = nullptr);
    explicit PlainLabel(const QString& text, QWidget* parent = nullptr);
};

}  // namespace nemora
