/*
 * Assembles the start screen as a centred column of hero, action cards and recent list, and routes
 * its clicks. Opening a repository or picking a recent workspace is only signalled to the host,
 * while cloning is handled here by presenting a dialog. The widgets are built once in the
 * constructor; the recent rows are the changing part and are rebuilt by `setRecentWorkspaces`.
 */
#include "Features/Welcome/RepositoryPickerView.h"

#include "Core/Utilities/Localized.h"
#include "DesignSystem/PlainLabel.h"
#include "Features/Clone/CloneDialog.h"
#include "Features/Settings/SettingsForm.h"
#include "Features/Welcome/AppIconView.h"
#include "Features/Welcome/RecentWorkspaceRow.h"
#include "Features/Welcome/WelcomeCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace nemora {

namespace {

constexpr int iconSide = 96;
constexpr int heroToActions = 48;
constexpr int actionsToRecent = 40;

}  // namespace

RepositoryPickerView::RepositoryPickerView(CloneView::OnClone onClone, QList<Workspace> recentWorkspaces,
                                           QWidget* parent)
    : QWidget(parent), onClone_(std::move(onClone)) {
    setObjectName(QStringLiteral("repositoryPicker"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    // This stretch and its equal at the end split the spare height, which keeps the content
    // vertically centred.
    layout->addStretch(1);
    layout->addLayout(buildHero());
    layout->addSpacing(heroToActions);
    layout->addLayout(buildActions());
    buildRecentList(layout);
    layout->addStretch(1);

    connect(open_, &QAbstractButton::clicked, this, &RepositoryPickerView::openRequested);
    connect(clone_, &QAbstractButton::clicked, this, &RepositoryPickerView::presentClone);
    // Must follow `buildRecentList`, which creates the gap, the container and the row layout that
    // this call uses.
    setRecentWorkspaces(std::move(recentWorkspaces));
}

// The app's icon, name and tagline.
QVBoxLayout* RepositoryPickerView::buildHero() {
    auto* hero = new QVBoxLayout();
    hero->setSpacing(16);
    hero->addWidget(new AppIconView(iconSide, this), 0, Qt::AlignHCenter);
    auto* name = new PlainLabel(Localized(QStringLiteral("welcome.repoPicker.appName")), this);
    QFont nameFont = name->font();
    // Scaled from the label's own font, so a 10 pt base gives 20 pt and the heading follows the
    // system font size.
    nameFont.setPointSizeF(nameFont.pointSizeF() * 2);
    nameFont.setBold(true);
    name->setFont(nameFont);
    name->setAlignment(Qt::AlignCenter);
    hero->addWidget(name);
    QLabel* tagline = SettingsForm::secondaryLabel(Localized(QStringLiteral("welcome.repoPicker.tagline")), this);
    QFont taglineFont = tagline->font();
    taglineFont.setPointSizeF(taglineFont.pointSizeF() * 1.4);
    tagline->setFont(taglineFont);
    tagline->setAlignment(Qt::AlignCenter);
    hero->addWidget(tagline);
    return hero;
}

// The open and clone cards.
QHBoxLayout* RepositoryPickerView::buildActions() {
    auto* actions = new QHBoxLayout();
    actions->setSpacing(16);
    actions->addStretch(1);
    // Both cards are stored in fields because the constructor connects their clicks, and the clone
    // card also serves as the dialog's anchor.
    open_ = new WelcomeCard(QStringLiteral("plus.rectangle"), QStringLiteral("sidebar.command.open"),
                            QStringLiteral("welcome.repoPicker.open.subtitle"), this);
    open_->setObjectName(QStringLiteral("openRepository"));
    clone_ = new WelcomeCard(QStringLiteral("icloud.and.arrow.down"), QStringLiteral("sidebar.command.clone"),
                             QStringLiteral("welcome.repoPicker.clone.subtitle"), this);
    clone_->setObjectName(QStringLiteral("cloneRepository"));
    actions->addWidget(open_);
    actions->addWidget(clone_);
    actions->addStretch(1);
    return actions;
}

void RepositoryPickerView::buildRecentList(QVBoxLayout* layout) {
    // The gap is a widget rather than layout spacing so that it can be hidden together with the
    // list.
    recentGap_ = new QWidget(this);
    recentGap_->setFixedHeight(actionsToRecent);
    layout->addWidget(recentGap_);
    recent_ = new QWidget(this);
    recent_->setObjectName(QStringLiteral("recentWorkspaces"));
    recent_->setFixedWidth(recentListWidth);
    auto* recentColumn = new QVBoxLayout(recent_);
    recentColumn->setContentsMargins(0, 0, 0, 0);
    recentColumn->setSpacing(8);
    QLabel* header = SettingsForm::secondaryLabel(Localized(QStringLiteral("welcome.repoPicker.recentHeader")), recent_);
    QFont headerFont = header->font();
    headerFont.setWeight(QFont::DemiBold);
    header->setFont(headerFont);
    recentColumn->addWidget(header);
    // The rows have a layout of their own below the header, so replacing them leaves the header in
    // place.
    rowsLayout_ = new QVBoxLayout();
    rowsLayout_->setSpacing(8);
    recentColumn->addLayout(rowsLayout_);
    layout->addWidget(recent_, 0, Qt::AlignHCenter);
}

void RepositoryPickerView::setRecentWorkspaces(QList<Workspace> workspaces) {
    // Deleting a widget also removes it from its layout, so the list of pointers is all that
    // remains to be cleared.
    for (RecentWorkspaceRow* row : rows_) delete row;
    rows_.clear();
    // Takes the first five in the given order: eight entries give five rows, three give three, and
    // an empty list gives none. Nothing is sorted here, so the caller's order decides which are
    // shown.
    for (const Workspace& workspace : workspaces.mid(0, maximumRecentRows)) {
        auto* row = new RecentWorkspaceRow(workspace, recent_);
        // Captures the workspace by value, because the list it comes from ends with this call
        // while the row can be clicked much later.
        connect(row, &QAbstractButton::clicked, this, [this, workspace] { emit workspaceSelected(workspace); });
        rows_.append(row);
        rowsLayout_->addWidget(row);
    }
    // Without recents neither the header nor its gap: the rest stays centred.
    recentGap_->setVisible(!rows_.isEmpty());
    recent_->setVisible(!rows_.isEmpty());
}

CloneDialog* RepositoryPickerView::cloneForm() const { return cloneForm_.data(); }

void RepositoryPickerView::presentClone() {
    // The `QPointer` clears itself when the dialog is destroyed, so at most one form is tracked: a
    // second request raises the existing one, and a new form is created once it is gone.
    if (cloneForm_) {
        cloneForm_->raise();
        return;
    }
    // `onClone_` is passed without being moved from, so it remains available for the next time the
    // form is opened.
    cloneForm_ = CloneDialog::presentAnchored(clone_, onClone_, nullptr);
}

}  // namespace nemora
