/*
 * Builds the appearance form and keeps its controls in step with the stored settings. A control
 * only writes to AppSettings; the change signal then leads to refresh(), which reads every value
 * again and sets all the controls. The same signals feed the reportChanges() handlers, which track
 * the event and, for the accent colour, update the table selection. A setting changed elsewhere
 * therefore shows here as well. The settings and analytics objects must outlive the view.
 */
#include "Features/Settings/AppearanceSettingsView.h"

#include "Core/Services/Analytics/AnalyticsReporting.h"
#include "Core/Services/Analytics/SettingsAnalyticsEvent.h"
#include "Core/Services/Settings/AccentColorValue.h"
#include "Core/Services/Settings/AppSettings.h"
#include "Core/Utilities/Localized.h"
#include "DesignSystem/Tables/TableSelectionStyle.h"
#include "Features/Settings/AccentColorPicker.h"
#include "Features/Settings/AppearanceCard.h"
#include "Features/Settings/SettingsForm.h"

#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <memory>

namespace nemora {

namespace {

constexpr qreal dimmedOpacity = 0.5;

QCheckBox* settingsSwitch(const QString& key, const QString& name, QVBoxLayout* section) {
    // The box starts without a parent and gets one, and so an owner, through the section's layout.
    auto* box = new QCheckBox(Localized(key));
    box->setObjectName(name);
    box->setCursor(Qt::PointingHandCursor);
    section->addWidget(box);
    return box;
}

// Reports a Boolean setting only when the stored value really changed.
template <typename Read, typename Report>
void reportChanges(AppSettings& settings, void (AppSettings::*signal)(), QObject* context, Read read,
                   Report report) {
    // Seeded with the value at connection time, so opening the pane reports nothing. The pointer
    // is shared because a lambda that isn't mutable can't change its own captures, while it can
    // change what they point to. The memory lives as long as the connection, which ends with the
    // context object.
    auto last = std::make_shared<decltype(read())>(read());
    QObject::connect(&settings, signal, context, [last, read, report] {
        const auto value = read();
        // With true remembered, a signal that finds true again stops here, and one that finds
        // false is reported once.
        if (value == *last) return;
        *last = value;
        // The value is remembered before this call, so a signal raised from within the report is
        // compared with the new one.
        report(value);
    });
}

}  // namespace

AppearanceSettingsView::AppearanceSettingsView(AppSettings& settings, AnalyticsReporting& analytics,
                                               ApplyAppearance applyAppearance, QWidget* parent)
    : QWidget(parent), settings_(settings), analytics_(analytics), applyAppearance_(std::move(applyAppearance)) {
    setObjectName(QStringLiteral("appearanceSettings"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* form = new SettingsForm(this);
    outer->addWidget(form);

    QVBoxLayout* theme = form->addSection(Localized(QStringLiteral("settings.tab.appearance")));
    auto* cards = new QHBoxLayout();
    cards->setSpacing(24);
    // The only stretch stands before the cards, so spare width goes there and the cards sit at the
    // trailing end.
    cards->addStretch(1);
    for (AppearanceSetting option : allAppearanceSettings()) {
        auto* card = new AppearanceCard(option, form);
        // The option is captured by value, since the loop variable is gone by the time of a click.
        // The card doesn't mark itself: its mark follows from the stored setting in refresh().
        connect(card, &QAbstractButton::clicked, this, [this, option] { choose(option); });
        cards_.append(card);
        cards->addWidget(card);
    }
    theme->addLayout(cards);

    QVBoxLayout* glass = form->addSection(Localized(QStringLiteral("settings.appearance.glassSection")));
    reduceGlass_ = settingsSwitch(QStringLiteral("settings.appearance.reduceGlass"), QStringLiteral("reduceGlass"), glass);
    reduceGlass_->setObjectName(QStringLiteral("reduceGlassSwitch"));

    QVBoxLayout* accent = form->addSection(Localized(QStringLiteral("settings.appearance.themeSection")));
    picker_ = new AccentColorPicker(form);
    picker_->setObjectName(QStringLiteral("accentPicker"));
    accent->addWidget(picker_);

    QVBoxLayout* display = form->addSection(QString());
    avatars_ = settingsSwitch(QStringLiteral("settings.appearance.showAvatars"), QStringLiteral("showAvatars"), display);
    avatars_->setObjectName(QStringLiteral("avatarsSwitch"));
    buttonTitles_ = settingsSwitch(QStringLiteral("settings.appearance.showButtonTitles"),
                                   QStringLiteral("showButtonTitles"), display);
    buttonTitles_->setObjectName(QStringLiteral("buttonTitlesSwitch"));
    shortcutHints_ = settingsSwitch(QStringLiteral("settings.appearance.showShortcutHints"),
                                    QStringLiteral("showShortcutHints"), display);
    shortcutHints_->setObjectName(QStringLiteral("shortcutHintsSwitch"));
    // Created once here and owned by the switch. refresh() casts the switch's effect to this type
    // without a check, so it must stay in place and must not be replaced by another kind.
    shortcutHints_->setGraphicsEffect(new QGraphicsOpacityEffect(shortcutHints_));
    form->finish();

    connect(picker_, &AccentColorPicker::hexPicked, this, [this](const QString& hex) { settings_.setAccentColorHex(hex); });
    // The signal toggled comes for changes made in code as well as by the user, which is why
    // refresh() blocks it while it sets the boxes.
    connect(reduceGlass_, &QCheckBox::toggled, this, [this](bool on) { settings_.setReduceGlass(on); });
    connect(avatars_, &QCheckBox::toggled, this, [this](bool on) { settings_.setShowAuthorAvatars(on); });
    connect(buttonTitles_, &QCheckBox::toggled, this, [this](bool on) { settings_.setShowButtonTitles(on); });
    connect(shortcutHints_, &QCheckBox::toggled, this, [this](bool on) { settings_.setShowShortcutHints(on); });
    observe();
    // Fills the controls for the first time, and must come after all of them are created, because
    // it touches each one.
    refresh();
}

AppearanceCard* AppearanceSettingsView::card(AppearanceSetting option) const {
    for (AppearanceCard* card : cards_) {
        if (card->option() == option) return card;
    }
    // Null when no card was made for the option, so callers have to check.
    return nullptr;
}

void AppearanceSettingsView::choose(AppearanceSetting option) {
    settings_.setAppearance(option);
    // Stored first, then applied. The applier is optional, and calling an empty std::function
    // would throw.
    if (applyAppearance_) applyAppearance_(option);
}

void AppearanceSettingsView::observe() {
    // The handlers below capture these plain pointers and not the view. Their connections end with
    // the view, which is passed as the context.
    AppSettings* settings = &settings_;
    AnalyticsReporting* analytics = &analytics_;
    // These connections come before the reporting ones on purpose of order: Qt calls slots in the
    // order they were connected, so the controls already show the new value when its event is
    // tracked. A new setting needs an entry here as well as a report below.
    for (auto signal : {&AppSettings::appearanceChanged, &AppSettings::accentColorHexChanged,
                        &AppSettings::reduceGlassChanged, &AppSettings::showAuthorAvatarsChanged,
                        &AppSettings::showButtonTitlesChanged, &AppSettings::showShortcutHintsChanged}) {
        connect(settings, signal, this, &AppearanceSettingsView::refresh);
    }
    reportChanges(settings_, &AppSettings::appearanceChanged, this, [settings] { return settings->appearance(); },
                  [analytics](AppearanceSetting value) {
                      analytics->track(SettingsAnalyticsEvent::appearanceChanged(rawValue(value)));
                  });
    reportChanges(settings_, &AppSettings::accentColorHexChanged, this, [settings] { return settings->accentColorHex(); },
                  [analytics](const QString& value) {
                      // This sits behind the comparison in reportChanges(), so the table selection
                      // is updated on a real change of colour and not when the pane is built.
                      TableSelectionStyle::updateAccentSelection(AccentColorValue::color(value));
                      analytics->track(SettingsAnalyticsEvent::accentColorChanged(value));
                  });
    reportChanges(settings_, &AppSettings::reduceGlassChanged, this, [settings] { return settings->reduceGlass(); },
                  [analytics](bool on) { analytics->track(SettingsAnalyticsEvent::reduceGlassChanged(on)); });
    reportChanges(settings_, &AppSettings::showAuthorAvatarsChanged, this,
                  [settings] { return settings->showAuthorAvatars(); },
                  [analytics](bool on) { analytics->track(SettingsAnalyticsEvent::showAuthorAvatarsChanged(on)); });
    reportChanges(settings_, &AppSettings::showButtonTitlesChanged, this,
                  [settings] { return settings->showButtonTitles(); },
                  [analytics](bool on) { analytics->track(SettingsAnalyticsEvent::showButtonTitlesChanged(on)); });
    reportChanges(settings_, &AppSettings::showShortcutHintsChanged, this,
                  [settings] { return settings->showShortcutHints(); },
                  [analytics](bool on) { analytics->track(SettingsAnalyticsEvent::showShortcutHintsChanged(on)); });
}

void AppearanceSettingsView::refresh() {
    const AppearanceSetting appearance = settings_.appearance();
    // Every card is told, so the former choice loses its mark in the same pass that gives the new
    // one its own.
    for (AppearanceCard* card : cards_) card->setSelected(card->option() == appearance);
    picker_->setHex(settings_.accentColorHex());
    const std::array<std::pair<QCheckBox*, bool>, 4> switches{{{reduceGlass_, settings_.reduceGlass()},
                                                               {avatars_, settings_.showAuthorAvatars()},
                                                               {buttonTitles_, settings_.showButtonTitles()},
                                                               {shortcutHints_, settings_.showShortcutHints()}}};
    for (const auto& [box, on] : switches) {
        // Without the blocker, setChecked() would emit toggled and write the value straight back
        // to the settings. It lasts for one turn of the loop, so each box is silent only while it
        // is being set.
        const QSignalBlocker blocker(box);
        box->setChecked(on);
    }
    // Hints show beside titles only: without titles the switch rests, its value kept.
    const bool titles = settings_.showButtonTitles();
    // With titles off and hints stored as on, the switch stays checked but can't be clicked, and
    // is drawn at half opacity. Turning titles on again brings it back as it was.
    shortcutHints_->setEnabled(titles);
    static_cast<QGraphicsOpacityEffect*>(shortcutHints_->graphicsEffect())->setOpacity(titles ? 1.0 : dimmedOpacity);
}

}  // namespace nemora
