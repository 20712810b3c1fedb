#pragma once

#include "DesignSystem/PlainLabel.h"

namespace nemora {

// Outside text that shortens itself to its width, where `mode` says; while
// it is shortened, the whole text, controls written out, is its tooltip. One
// line unless told to wrap over more: then words wrap, a word wider than a
// line breaks anywhere, and only the last line is cut short.
class ElidedLabel : public PlainLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(Qt::TextElideMode mode, QWidget* parent = nullptr);

    void setFullText(const QString& text);
    void setMaximumLines(int lines);

    // The whole text's width, down to an ellipsis: a layout can give it less.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateText();
    QString wrapped(const QString& shown, int width) const;

    Qt::TextElideMode mode_;
    QString full_;
    int maximumLines_ = 1;
};

}  // namespace nemora
