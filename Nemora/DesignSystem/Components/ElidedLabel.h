#pragma once

#include "DesignSystem/PlainLabel.h"

namespace nemora {

// One line that shortens itself as its width asks, where `mode` says. Cut
// in the middle, the whole text is its tooltip while it is shortened.
class ElidedLabel : public PlainLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(Qt::TextElideMode mode, QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return full_; }

    // The whole text's width, down to an ellipsis: a layout can give it less.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateText();

    Qt::TextElideMode mode_;
    QString full_;
};

}  // namespace nemora
