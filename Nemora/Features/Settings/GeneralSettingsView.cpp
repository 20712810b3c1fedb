/*
 * Builds the form for the commit limit, the fetch interval and the external editor, and keeps it
 * in step with the stored settings. A field writes its number and refresh() then reads back what
 * was stored; the editor takes the same way through the settings after a file dialog. The
 * settings' signals lead to the three methods ending in Stored, which refresh the form and track
 * an event if the value differs from the last one seen. refresh() silences the number fields,
 * which keeps this round trip from starting itself again.
 */
#include "Features/Settings/GeneralSettingsView.h"

#include "Core/Services/Analytics/AnalyticsReporting.h"
#include "Core/Services/Analytics/SettingsAnalyticsEvent.h"
#include "Core/Services/DesktopApplicationEntry.h"
#include "Core/Services/Settings/AppSettings.h"
#include "Core/Utilities/Localized.h"
#include "Features/Settings/SettingsForm.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace nemora {

namespace {

constexpr int fieldWidth = 60;
constexpr int secondsPerMinute = 60;

// The spin boxes accept more than the settings allow: the settings clamp,
// and the field then shows the stored bound.
QSpinBox* numberField(int step, QWidget* parent) {
    auto* field = new QSpinBox(parent);
    field->setRange(-99999, 99999);
    field->setSingleStep(step);
    // Typed digits are held back until editing ends, so typing 250 doesn't store 2 and 25 on the
    // way. The arrows still take effect at once.
    field->setKeyboardTracking(false);
    field->setAlignment(Qt::AlignRight);
    field->setFixedWidth(fieldWidth + 30);
    field->setGroupSeparatorShown(true);
    return field;
}

}  // namespace

// The last seen values start as the stored ones, so opening the pane tracks nothing and the first
// event needs a real change.
GeneralSettingsView::GeneralSettingsView(AppSettings& settings, AnalyticsReporting& analytics, QWidget* parent)
    : QWidget(parent), settings_(settings), analytics_(analytics), lastCommitLimit_(settings.commitLimit()),
      lastAutoFetch_(settings.autoFetchInterval()), lastEditor_(settings.externalEditorURL()) {
    setObjectName(QStringLiteral("generalSettings"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* form = new SettingsForm(this);
    outer->addWidget(form);

    QVBoxLayout* repository = form->addSection(Localized(QStringLiteral("settings.general.repositorySection")));
    commitLimit_ = numberField(100, form);
    commitLimit_->setObjectName(QStringLiteral("commitLimit"));
    SettingsForm::addLabelledRow(repository, Localized(QStringLiteral("settings.general.commitsToLoad")), commitLimit_);
    SettingsForm::addFootnote(repository, Localized(QStringLiteral("settings.general.commitsToLoad.footnote")));

    QVBoxLayout* fetch = form->addSection(Localized(QStringLiteral("settings.general.fetchSection")));
    autoFetch_ = numberField(1, form);
    autoFetch_->setObjectName(QStringLiteral("autoFetchInterval"));
    QBoxLayout* fetchRow =
        SettingsForm::addLabelledRow(fetch, Localized(QStringLiteral("settings.general.autoFetchInterval")), autoFetch_);
    fetchRow->addWidget(SettingsForm::secondaryLabel(Localized(QStringLiteral("settings.general.minutesUnit")), form));
    SettingsForm::addFootnote(fetch, Localized(QStringLiteral("settings.general.autoFetchInterval.footnote")));

    QVBoxLayout* editor = form->addSection(Localized(QStringLiteral("settings.general.externalEditorSection")));
    editorName_ = SettingsForm::secondaryLabel(QString(), form);
    editorName_->setObjectName(QStringLiteral("editorName"));
    clearEditor_ = new QPushButton(Localized(QStringLiteral("settings.general.clearEditor")), form);
    clearEditor_->setObjectName(QStringLiteral("clearEditor"));
    // Made without a text, because the wording depends on whether an editor is set; refresh()
    // supplies it, as it does the editor's name.
    chooseEditor_ = new QPushButton(form);
    chooseEditor_->setObjectName(QStringLiteral("chooseEditor"));
    QBoxLayout* editorRow =
        SettingsForm::addLabelledRow(editor, Localized(QStringLiteral("settings.general.selectEditor")), editorName_);
    editorRow->addWidget(clearEditor_);
    editorRow->addWidget(chooseEditor_);
    SettingsForm::addFootnote(editor, Localized(QStringLiteral("settings.general.editorFootnote")));
    form->finish();

    connect(commitLimit_, &QSpinBox::valueChanged, this, [this](int value) {
        settings_.setCommitLimit(value);
        // Shows the number that was really stored, which may be a bound and not what was typed.
        // The blockers in refresh() stop this from calling the handler again.
        refresh();
    });
    connect(autoFetch_, &QSpinBox::valueChanged, this, [this](int value) {
        settings_.setAutoFetchInterval(value);
        refresh();
    });
    connect(clearEditor_, &QAbstractButton::clicked, this, &GeneralSettingsView::clearEditor);
    connect(chooseEditor_, &QAbstractButton::clicked, this, &GeneralSettingsView::chooseEditor);
    connect(&settings_, &AppSettings::commitLimitChanged, this, &GeneralSettingsView::commitLimitStored);
    connect(&settings_, &AppSettings::autoFetchIntervalChanged, this, &GeneralSettingsView::autoFetchIntervalStored);
    connect(&settings_, &AppSettings::externalEditorURLChanged, this, &GeneralSettingsView::editorStored);
    // Reads the stored values into the form, which needs all the controls above to exist.
    refresh();
}

QString GeneralSettingsView::editorName(const QUrl& editor) {
    // Only a file URL has a local path; for another kind toLocalFile() would be empty, so its
    // plain path is used.
    const QString path = editor.isLocalFile() ? editor.toLocalFile() : editor.path();
    if (DesktopApplicationEntry::isEntryPath(path)) {
        const auto entry = DesktopApplicationEntry::read(path);
        // An entry that can't be read or has no name falls through to the file name.
        if (entry && !entry->name().isEmpty()) return entry->name();
    }
    // Drops the last suffix only: org.example.Editor.desktop gives org.example.Editor, and
    // /opt/tools/edit gives edit.
    return QFileInfo(path).completeBaseName();
}

void GeneralSettingsView::chooseEditor() {
    auto* dialog = new QFileDialog(window(), Localized(QStringLiteral("settings.general.chooseEditor")),
                                   QString::fromLatin1(applicationsFolder));
    dialog->setObjectName(QStringLiteral("editorChooser"));
    // The dialog is opened without waiting and outlives this call, so it deletes itself once
    // closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    // A plain program may be picked as well as a desktop entry, which is why editorName() handles
    // both.
    dialog->setNameFilters({Localized(QStringLiteral("settings.general.editorFilter")) + QStringLiteral(" (*.desktop)"),
                            Localized(QStringLiteral("settings.general.programFilter")) + QStringLiteral(" (*)")});
    // The dialog belongs to the window and can outlive this view. The context given to connect()
    // and this pointer both keep the handler off a destroyed view.
    QPointer<GeneralSettingsView> self(this);
    connect(dialog, &QFileDialog::finished, this, [self, dialog](int result) {
        if (!self) return;
        const QStringList files = dialog->selectedFiles();
        // Both the result and the list are checked; a cancelled dialog or an empty choice is
        // passed on as nullopt.
        if (result == QDialog::Accepted && !files.isEmpty()) self->editorChosen(files.first());
        else self->editorChosen(std::nullopt);
    });
    dialog->open();
}

void GeneralSettingsView::editorChosen(const std::optional<QString>& path) {
    // Nothing chosen leaves the stored editor as it is. Removing it takes clearEditor().
    if (!path || path->isEmpty()) return;
    settings_.setExternalEditorURL(QUrl::fromLocalFile(*path));
}

void GeneralSettingsView::clearEditor() { settings_.setExternalEditorURL(std::nullopt); }

void GeneralSettingsView::refresh() {
    {
        // The blockers keep setValue() from writing back to the settings, and end with this inner
        // block, so the fields report the user's changes again afterwards.
        const QSignalBlocker commitBlocker(commitLimit_);
        const QSignalBlocker fetchBlocker(autoFetch_);
        commitLimit_->setValue(settings_.commitLimit());
        autoFetch_->setValue(settings_.autoFetchInterval());
    }
    const std::optional<QUrl> editor = settings_.externalEditorURL();
    // Without an editor the name and the clear button are hidden, and the remaining button offers
    // to choose one; with an editor it offers to change it.
    editorName_->setVisible(editor.has_value());
    editorName_->setText(editor ? editorName(*editor) : QString());
    clearEditor_->setVisible(editor.has_value());
    chooseEditor_->setText(Localized(editor ? QStringLiteral("settings.general.changeEditor")
                                            : QStringLiteral("settings.general.chooseEditor")));
}

// The settings notify on every write: only a different stored value counts.
void GeneralSettingsView::commitLimitStored() {
    // Runs before the comparison, so the field is put right even after a write that left the
    // stored value the same.
    refresh();
    const int value = settings_.commitLimit();
    // With 500 remembered, a second write of 500 stops here, while 600 is remembered and tracked
    // once.
    if (value == lastCommitLimit_) return;
    lastCommitLimit_ = value;
    analytics_.track(SettingsAnalyticsEvent::commitLimitChanged(value));
}

void GeneralSettingsView::autoFetchIntervalStored() {
    refresh();
    const int minutes = settings_.autoFetchInterval();
    if (minutes == lastAutoFetch_) return;
    // Remembered in minutes, the unit of the comparison above. Only the tracked number is
    // converted, 5 becoming 300, and the cast comes before the product so that it is worked out in
    // 64 bits.
    lastAutoFetch_ = minutes;
    // The event's property is seconds; the setting is in minutes.
    analytics_.track(SettingsAnalyticsEvent::autoFetchIntervalChanged(qint64(minutes) * secondsPerMinute));
}

void GeneralSettingsView::editorStored() {
    refresh();
    const std::optional<QUrl> editor = settings_.externalEditorURL();
    // Two unset editors count as equal, and an unset one differs from any URL, so clearing is a
    // change too.
    if (editor == lastEditor_) return;
    lastEditor_ = editor;
    // The event carries the display name, or nullopt after clearing, and not the full path.
    analytics_.track(SettingsAnalyticsEvent::externalEditorChanged(editor ? std::optional(editorName(*editor))
                                                                         : std::nullopt));
}

}  // namespace nemora
