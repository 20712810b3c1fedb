/*
 * A widget around FileRowPainter: it holds the file and passes on its own font and palette,
 * leaving measuring and drawing to the painter class.
 */
#include "DesignSystem/Components/FileRow.h"

#include "Core/Utilities/VisibleText.h"
#include "DesignSystem/Components/FileRowPainter.h"

#include <QPainter>

namespace nemora {

FileRow::FileRow(GitFile file, QWidget* parent) : QWidget(parent), file_(std::move(file)) {
    setToolTip(plainToolTip(QString::fromStdString(file_.path())));
}

void FileRow::setFile(const GitFile& file) {
    // An equal file needs no work; a different one may need another width, so the layout is asked
    // again.
    if (file_ == file) return;
    file_ = file;
    setToolTip(plainToolTip(QString::fromStdString(file_.path())));
    updateGeometry();
    update();
}

QSize FileRow::sizeHint() const {
    return FileRowPainter::sizeHint(file_, font());
}

void FileRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    FileRowPainter::paint(painter, rect(), file_, palette());
}

}  // namespace nemora
