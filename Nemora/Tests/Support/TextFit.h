#pragma once

// Finds labels on screen that cut their text: a wrapped label shorter than
// its text needs at its width, or a one-line label narrower or shorter than
// its text.

#include <QLabel>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace nemora::testing {

inline QStringList cutLabels(QWidget* root) {
    QStringList cut;
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty()) continue;
        const QSize hint = label->sizeHint();
        const bool fits = label->wordWrap()
                              ? label->height() >= label->heightForWidth(label->width())
                              : label->width() >= hint.width() && label->height() >= hint.height();
        if (!fits) {
            cut << QStringLiteral("\"%1\" %2x%3").arg(label->text()).arg(label->width()).arg(label->height());
        }
    }
    return cut;
}

}  // namespace nemora::testing
