/*
 * Lays out a label and a button in one row and fills them from a single Content value.
 * setContent() returns at once when the new value equals the stored one, so a caller can send the
 * full content after any change without needless updates. A click on the button leaves as
 * actionRequested, and what it does is up to the receiver.
 */
#include "Features/WorkingTree/ListHeader.h"

#include "Core/Utilities/Localized.h"
#include "DesignSystem/ColorResource.h"
#include "DesignSystem/Components/SecondaryButton.h"
#include "DesignSystem/PlainLabel.h"

#include <QHBoxLayout>
#include <QLabel>

namespace nemora {

ListHeader::ListHeader(QWidget* parent)
    : QWidget(parent), label_(new PlainLabel(this)), button_(new SecondaryButton(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 6, 8, 6);
    QFont font = label_->font();
    font.setWeight(QFont::DemiBold);
    label_->setFont(font);
    layout->addWidget(label_);
    layout->addStretch(1);
    layout->addWidget(button_);
    connect(button_, &QAbstractButton::clicked, this, &ListHeader::actionRequested);
    content_.count = -1;  // so that the first content is applied
    setContent({});
}

QString ListHeader::countText() const {
    return Localized(QStringLiteral("workingTree.listHeader"), content_.count, content_.title);
}

void ListHeader::setContent(const Content& content) {
    if (content == content_) return;
    // Stored first, because countText() reads content_ and not the argument.
    content_ = content;
    label_->setText(countText());
    QPalette palette = label_->palette();
    // Without a valid title colour the widget's own text colour is set, so a colour from earlier
    // content does not linger.
    palette.setColor(QPalette::WindowText,
                     content_.titleColor.isValid() ? ColorResource::forPalette(content_.titleColor, QWidget::palette())
                                                   : QWidget::palette().color(QPalette::WindowText));
    label_->setPalette(palette);
    button_->setTitle(content_.buttonTitle);
    button_->setIconName(content_.buttonIcon.isEmpty() ? std::nullopt : std::optional<QString>(content_.buttonIcon));
    button_->setColor(content_.buttonColor.isValid() ? content_.buttonColor : QColor(Qt::transparent));
    button_->setKeyboardShortcut(content_.keyboardShortcut);
    button_->setEnabled(!content_.isDisabled);
    button_->setVisible(content_.showButton);
}

}  // namespace nemora
