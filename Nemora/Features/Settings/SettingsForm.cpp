/*
 * Builds the common look of the settings panes by nesting layouts. A form stacks sections from top
 * to bottom; each section is an optional bold header over a framed box, and the caller gets the
 * box's inner layout to fill. The row and footnote helpers are static and work on whatever section
 * layout they are given. Sections are added first and finish() comes last.
 */
#include "Features/Settings/SettingsForm.h"

#include "DesignSystem/PlainLabel.h"
#include "DesignSystem/Tables/TableSelectionStyle.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace nemora {

namespace {

constexpr int margin = 20;
constexpr int sectionSpacing = 18;

}  // namespace

SettingsForm::SettingsForm(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(margin, margin, margin, margin);
    layout_->setSpacing(sectionSpacing);
}

QVBoxLayout* SettingsForm::addSection(const QString& title) {
    auto* column = new QVBoxLayout();
    column->setSpacing(6);
    if (!title.isEmpty()) {
        auto* header = new PlainLabel(title, this);
        header->setObjectName(QStringLiteral("settingsSectionHeader"));
        QFont font = header->font();
        font.setBold(true);
        header->setFont(font);
        column->addWidget(header);
    }
    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("settingsSection"));
    // The selector names the object, so the border and background stay on this frame and are not
    // inherited by frames placed inside it.
    box->setStyleSheet(QStringLiteral("QFrame#settingsSection { background: palette(alternate-base);"
                                      " border: 1px solid palette(midlight); border-radius: 8px; }"));
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(12, 10, 12, 10);
    rows->setSpacing(8);
    column->addWidget(box);
    layout_->addLayout(column);
    return rows;
}

QBoxLayout* SettingsForm::addLabelledRow(QVBoxLayout* section, const QString& label, QWidget* content) {
    auto* row = new QHBoxLayout();
    // Made without a parent: the label is adopted by the section's widget when the row's layout is
    // added to it below.
    auto* text = new PlainLabel(label);
    row->addWidget(text);
    row->addStretch(1);
    if (content) row->addWidget(content);
    section->addLayout(row);
    return row;
}

QLabel* SettingsForm::addFootnote(QVBoxLayout* section, const QString& text) {
    auto* label = secondaryLabel(text, nullptr);
    label->setWordWrap(true);
    QFont font = label->font();
    // 85 percent of the label's own size, so a 10 pt font gives 8.5 pt.
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    section->addWidget(label);
    return label;
}

QLabel* SettingsForm::secondaryLabel(const QString& text, QWidget* parent) {
    auto* label = new PlainLabel(text, parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, TableSelectionStyle::tertiaryLabelColor(palette));
    label->setPalette(palette);
    return label;
}

// The stretch takes the spare height and keeps the sections at the top. A section added afterwards
// would land below that gap.
void SettingsForm::finish() { layout_->addStretch(1); }

}  // namespace nemora
