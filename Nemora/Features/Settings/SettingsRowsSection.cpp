/*
 * Shows a list of label and value pairs as lines in a rounded box under a bold header. The
 * constructor builds the empty frame once, and setRows() fills it, throwing away the old lines and
 * making new ones whenever the list differs. The stored list serves both as the answer of rows()
 * and as the copy that the next call is compared with.
 */
#include "Features/Settings/SettingsRowsSection.h"

#include "DesignSystem/PlainLabel.h"
#include "Features/Settings/SettingsForm.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace nemora {

SettingsRowsSection::SettingsRowsSection(const QString& title, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* header = new PlainLabel(title, this);
    QFont font = header->font();
    font.setBold(true);
    header->setFont(font);
    layout->addWidget(header);
    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("settingsSection"));
    box->setStyleSheet(QStringLiteral("QFrame#settingsSection { background: palette(alternate-base);"
                                      " border: 1px solid palette(midlight); border-radius: 8px; }"));
    box_ = box;
    rowsLayout_ = new QVBoxLayout(box);
    rowsLayout_->setContentsMargins(12, 6, 12, 6);
    rowsLayout_->setSpacing(0);
    layout->addWidget(box);
}

void SettingsRowsSection::setRows(const QList<SettingsRowModel>& rows) {
    // An unchanged list keeps its widgets, and with them any text the user has selected in a
    // value.
    if (rows == rows_ && rowsLayout_->count() > 0) return;
    rows_ = rows;
    // takeAt() hands over the layout item but leaves its widget alive in the box, so both are
    // deleted. Deleting a line's widget also deletes its labels, which are its children.
    while (QLayoutItem* item = rowsLayout_->takeAt(0)) {
        if (item->widget()) delete item->widget();
        delete item;
    }
    bool first = true;
    for (const SettingsRowModel& row : rows_) {
        // A divider goes before each row but the first: three rows give five widgets, with no
        // divider at either end.
        if (!first) {
            auto* divider = new QFrame(box_);
            divider->setObjectName(QStringLiteral("settingsRowDivider"));
            divider->setFrameShape(QFrame::HLine);
            divider->setFixedHeight(1);
            divider->setStyleSheet(QStringLiteral("background: palette(midlight); border: none;"));
            rowsLayout_->addWidget(divider);
        }
        first = false;
        auto* line = new QWidget(box_);
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 4, 0, 4);
        layout->addWidget(SettingsForm::secondaryLabel(row.label, line));
        layout->addStretch(1);
        auto* value = new PlainLabel(row.value, line);
        value->setObjectName(QStringLiteral("settingsRowValue"));
        // The value labels share one object name; this property tells which row a value belongs
        // to.
        value->setProperty("rowLabel", row.label);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setWordWrap(true);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(value);
        rowsLayout_->addWidget(line);
    }
}

}  // namespace nemora
