/*
 * Lays out one feature as a fixed icon column beside a bold title and a wrapping subtitle, all set
 * once in the constructor.
 */
#include "Features/Welcome/FirstRunFeatureCard.h"

#include "Core/Utilities/Localized.h"
#include "DesignSystem/Components/SystemSymbol.h"
#include "DesignSystem/PlainLabel.h"
#include "DesignSystem/ViewEnvironment.h"
#include "Features/Settings/SettingsForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace nemora {

FirstRunFeatureCard::FirstRunFeatureCard(const QString& symbol, const QString& titleKey, const QString& subtitleKey,
                                         QWidget* parent)
    : QWidget(parent), symbol_(symbol) {
    setObjectName(QStringLiteral("featureCard"));
    // This is an upper limit, not a fixed width. At 420 px the texts get 420 - 40 - 16 = 364 px.
    setMaximumWidth(maximumCardWidth);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    auto* icon = new PlainLabel(this);
    icon->setFixedSize(iconSide, iconSide);
    icon->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // The symbol is 40 - 8 = 32 px in a 40 px box. Being aligned to the top right, it leaves its
    // slack on the left and below. The device pixel ratio is passed so that the pixmap suits
    // high-density screens.
    icon->setPixmap(SystemSymbol::pixmap(symbol, iconSide - 8, ViewEnvironment::appAccentColor(this), devicePixelRatioF()));
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    title_ = new PlainLabel(Localized(titleKey), this);
    QFont font = title_->font();
    font.setBold(true);
    title_->setFont(font);
    texts->addWidget(title_);
    subtitle_ = SettingsForm::secondaryLabel(Localized(subtitleKey), this);
    subtitle_->setObjectName(QStringLiteral("subtitleLabel"));
    subtitle_->setWordWrap(true);
    texts->addWidget(subtitle_);
    // The stretch factor gives the text column the width the icon leaves.
    layout->addLayout(texts, 1);
}

}  // namespace nemora
