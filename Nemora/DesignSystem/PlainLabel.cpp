/*
 * Builds a QLabel whose format is fixed to plain text before any text is set.
 */
#include "DesignSystem/PlainLabel.h"

namespace nemora {

PlainLabel::PlainLabel(QWidget* parent) : PlainLabel(QString(), parent) {}

PlainLabel::PlainLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setOpenExternalLinks(false);
    setText(text);
}

}  // namespace nemora
