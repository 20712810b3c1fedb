/*
 * Draws a capsule with a checkbox for the whole side and labels telling where that side comes
 * from. The owner pushes state in through setSelected() and setOrigin(), and only a user's click
 * goes out, as toggled(). The labels are rebuilt from nothing when the origin changes, so no
 * pointer to one of them should be kept. The capsule is painted by hand behind the child widgets.
 */
#include "Features/Conflict/View/ConflictSideToggleBar.h"

#include "Core/Utilities/Localized.h"
#include "Core/Utilities/VisibleText.h"
#include "DesignSystem/Components/ElidedLabel.h"
#include "DesignSystem/DesignKit.h"
#include "DesignSystem/GlassBackground.h"
#include "DesignSystem/PlainLabel.h"
#include "DesignSystem/Tables/TableSelectionStyle.h"
#include "DesignSystem/ViewEnvironment.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace nemora {

namespace {

constexpr int padding = 8;
constexpr int spacing = 6;

QLabel* label(const QString& text, QWidget* parent) {
    auto* made = new PlainLabel(text, parent);
    // Without this a QLabel guesses the format, and text that looks like markup would be rendered
    // as such.
    made->setTextFormat(Qt::PlainText);
    return made;
}

}  // namespace

ConflictSideToggleBar::ConflictSideToggleBar(QWidget* parent)
    : QWidget(parent), checkbox_(new QCheckBox(this)), originLabels_(new QWidget(this)),
      originLayout_(new QHBoxLayout(originLabels_)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(spacing);
    checkbox_->setObjectName(QStringLiteral("sideCheckbox"));
    checkbox_->setCursor(Qt::PointingHandCursor);
    checkbox_->setFocusPolicy(Qt::NoFocus);
    originLayout_->setContentsMargins(0, 0, 0, 0);
    originLayout_->setSpacing(spacing);
    layout->addWidget(checkbox_);
    layout->addWidget(originLabels_);
    layout->addStretch(1);
    // Uses clicked, which setChecked() does not emit, so a state pushed in through setSelected()
    // is not sent back as if the user had chosen it.
    connect(checkbox_, &QCheckBox::clicked, this, &ConflictSideToggleBar::toggled);
    // Lets what lies behind the bar show around the capsule's rounded ends.
    setAttribute(Qt::WA_TranslucentBackground);
}

void ConflictSideToggleBar::setSelected(bool selected) {
    if (checkbox_->isChecked() != selected) checkbox_->setChecked(selected);
}

bool ConflictSideToggleBar::isSelected() const {
    return checkbox_->isChecked();
}

void ConflictSideToggleBar::setOrigin(const ConflictSideOrigin& origin) {
    // The count matters at the first call: an origin equal to the default one must still build its
    // labels. An unknown origin has none, so it passes here each time and rebuilds nothing.
    if (origin == origin_ && originLayout_->count() > 0) return;
    origin_ = origin;
    // takeAt() hands over the layout item but the widget belongs to its parent, so both are
    // deleted. Otherwise the old labels would stay as children of originLabels_ after leaving the
    // layout.
    while (QLayoutItem* item = originLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    switch (origin.kind()) {
    case ConflictSideOrigin::Case::commit: {
        originLayout_->addWidget(label(Localized(QStringLiteral("workingTree.commitSection.commit")), originLabels_));
        auto* hash = label(QString::fromStdString(origin.shortHash()), originLabels_);
        hash->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        originLayout_->addWidget(hash);
        // A commit without a branch ends at its hash, with no dangling "on" label.
        if (origin.branch()) {
            originLayout_->addWidget(label(Localized(QStringLiteral("conflict.toggleAction.on")), originLabels_));
            // The one place naming the side: shortened in the middle when the pane is narrow, whole in the tooltip.
            auto* branch = new ElidedLabel(Qt::ElideMiddle, originLabels_);
            branch->setObjectName(QStringLiteral("conflictSideBranch"));
            branch->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
            // Bold before the text: the label's width is measured in the font it is drawn in.
            QFont bold = branch->font();
            bold.setBold(true);
            branch->setFont(bold);
            QPalette palette = branch->palette();
            palette.setColor(QPalette::WindowText, TableSelectionStyle::accentColor());
            branch->setPalette(palette);
            branch->setFullText(visibleText(QString::fromStdString(*origin.branch())));
            originLayout_->addWidget(branch);
        }
        break;
    }
    case ConflictSideOrigin::Case::stash:
        originLayout_->addWidget(label(Localized(QStringLiteral("conflict.toggleAction.appliedStash")), originLabels_));
        break;
    case ConflictSideOrigin::Case::unknown: break;
    }
    // The new labels can change the size hint, by which the owner places the bar and insets its
    // rows.
    updateGeometry();
}

void ConflictSideToggleBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    // Half a pixel is taken off each side so that the antialiased edge stays inside the widget. A
    // bar of 200 by 32 gives bounds of 199 by 31 and a radius of 15.5, which makes both ends half
    // circles.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    GlassBackground::paint(painter, capsule, DesignKit::Color::glassTint(palette()), ViewEnvironment::reduceGlass(this),
                           palette());
}

}  // namespace nemora
