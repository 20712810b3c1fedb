/*
 * Makes every label inside a QMessageBox plain, repeating the pass where new labels may have come
 * up: at construction, after the informative text is set, and just before the box is shown.
 */
#include "DesignSystem/PlainMessageBox.h"

#include <QLabel>

namespace nemora {

PlainMessageBox::PlainMessageBox(QWidget* parent) : QMessageBox(parent) {
    setTextFormat(Qt::PlainText);
    keepLabelsPlain();
}

void PlainMessageBox::setInformativeText(const QString& text) {
    QMessageBox::setInformativeText(text);
    keepLabelsPlain();
}

void PlainMessageBox::showEvent(QShowEvent* event) {
    keepLabelsPlain();
    QMessageBox::showEvent(event);
}

void PlainMessageBox::keepLabelsPlain() {
    for (QLabel* label : findChildren<QLabel*>()) {
        label->setTextFormat(Qt::PlainText);
        label->setOpenExternalLinks(false);
    }
}

}  // namespace nemora
