/*
 * Builds a hunk header's title, buttons and divider once, after which configure refreshes the
 * parts its pane shows. Title and buttons are created for every pane and merely hidden where they
 * do not belong, so both accessors return a widget in any pane.
 */
#include "Features/Diff/SectionedDiffHunkHeader.h"

#include "DesignSystem/PlainLabel.h"
#include "Features/Diff/HunkButtons.h"

#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace nemora {

SectionedDiffHunkHeader::SectionedDiffHunkHeader(SectionedDiffTablePane pane, QWidget* parent)
    : QWidget(parent), pane_(pane) {
    // The header lies over a table row, whose content would show through without a background of
    // its own.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    // Without tracking, Qt sends move events only while a mouse button is held, and the
    // coordinator's event filter relies on them to follow the pointer.
    setMouseTracking(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(horizontalPadding, 0, horizontalPadding, 0);
    bar->setSpacing(6);
    title_ = new PlainLabel(this);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // One point below the system's fixed font but at least 8: 10 becomes 9, and 8 stays 8.
    font.setPointSizeF(std::max<qreal>(font.pointSizeF() - 1, 8));
    title_->setFont(font);
    title_->setForegroundRole(QPalette::PlaceholderText);
    // The title is text taken from a diff, so it must not be interpreted as markup.
    title_->setTextFormat(Qt::PlainText);
    title_->setVisible(showsHunkTitle(pane));
    bar->addWidget(title_, 0, Qt::AlignVCenter);
    // The stretch keeps the buttons at the right edge even when the title is hidden.
    bar->addStretch(1);
    bar->addSpacing(8);
    buttons_ = new HunkButtons(this);
    buttons_->setVisible(showsHunkButtons(pane));
    bar->addWidget(buttons_, 0, Qt::AlignVCenter);
    column->addLayout(bar, 1);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedHeight(1);
    divider->setForegroundRole(QPalette::Mid);
    column->addWidget(divider);
    column->addSpacing(bottomGap);
}

void SectionedDiffHunkHeader::configure(const std::string& header, const std::optional<GitFile>& file,
                                        bool isPrimaryHunk) {
    if (showsHunkTitle(pane_)) {
        const QString text = QString::fromStdString(header);
        if (title_->text() != text) title_->setText(text);
    }
    if (showsHunkButtons(pane_)) buttons_->configure(file, isPrimaryHunk);
}

}  // namespace nemora
