#pragma once

// What a tooltip shows, read as Qt reads it: rich text when Qt takes it
// for markup, else the characters as they are.

#include <QString>
#include <QTextDocument>

namespace nemora::testing {

inline QString shownToolTip(const QString& tip) {
    QTextDocument document;
    if (Qt::mightBeRichText(tip)) {
        document.setHtml(tip);
    } else {
        document.setPlainText(tip);
    }
    return document.toPlainText();
}

}  // namespace nemora::testing
