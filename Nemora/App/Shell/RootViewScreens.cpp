/*
 * Builds the start screen, first-run welcome, clone form and settings content, and takes the
 * repository columns from the standard slots. Each factory adapts a view to the coordinator: user
 * actions become coordinator calls, and services come from its environment. The lambdas keep
 * references to the coordinator, and in the settings to the appearance controller, so both must
 * outlive the views.
 */
#include "App/Shell/RootViewScreens.h"

#include "App/Coordinator/AppEnvironment.h"
#include "App/Shell/AppearanceController.h"
#include "App/Shell/NemoraApp.h"
#include "Core/Services/ErrorPresenter.h"
#include "Core/Services/Settings/AppSettings.h"
#include "Core/Services/SoftwareUpdate/SoftwareUpdateManager.h"
#include "Features/Clone/CloneDialog.h"
#include "Features/Settings/AccountSettingsView.h"
#include "Features/Settings/AppearanceSettingsView.h"
#include "Features/Settings/GeneralSettingsView.h"
#include "Features/Settings/GitHubAccountSession.h"
#include "Features/Settings/SettingsView.h"
#include "Features/Settings/UpdatesSettingsView.h"
#include "Features/Welcome/RepositoryPickerView.h"
#include "Features/Welcome/WelcomeView.h"

#include <QDialog>

namespace nemora {

RootViewScreens RootViewScreens::standard() {
    RootViewScreens screens;
    screens.picker = [](AppCoordinator& coordinator, QWidget* parent) -> QWidget* {
        // The form supplies the folder as a local path while the coordinator takes a URL, hence
        // the conversion. The clone's task is returned to the form, which can follow its progress
        // and outcome.
        CloneView::OnClone onClone = [&coordinator](QString url, QString folder, CloneView::ProgressHandler progress) {
            return coordinator.clone(std::move(url), QUrl::fromLocalFile(folder), AnalyticsSource::button,
                                     std::move(progress));
        };
        auto* picker = new RepositoryPickerView(std::move(onClone), coordinator.recentWorkspaces(), parent);
        QObject::connect(picker, &RepositoryPickerView::openRequested, &coordinator,
                         [&coordinator] { coordinator.openRepo(); });
        QObject::connect(picker, &RepositoryPickerView::workspaceSelected, &coordinator,
                         [&coordinator](const Workspace& workspace) { coordinator.selectWorkspace(workspace); });
        return picker;
    };
    screens.firstRunWelcome = [](AppCoordinator& coordinator, std::function<void()> onDone, QWidget* parent) {
        // The welcome view takes the session by reference, so the session is made first and
        // becomes the dialog's child afterwards, living until the dialog's own destructor has run.
        auto* session = new GitHubAccountSession(coordinator.env().authManager());
        auto* dialog = new WelcomeView(*session, coordinator.env().analyticsReporter(), coordinator.env().errorPresenter(),
                                       parent);
        QObject::connect(dialog, &WelcomeView::completed, dialog, std::move(onDone));
        session->setParent(dialog);
        return dialog;
    };
    screens.clone = [](AppCoordinator& coordinator, CloneAction onClone, QWidget* parent) -> QDialog* {
        // Unlike the picker, this form does not call the coordinator's clone itself: it runs the
        // action handed in by the caller, moved into the lambda because the form outlives this
        // call.
        CloneView::OnClone form = [onClone = std::move(onClone)](QString url, QString folder,
                                                                 CloneView::ProgressHandler progress) {
            return onClone(std::move(url), QUrl::fromLocalFile(folder), std::move(progress));
        };
        auto* dialog = new CloneDialog(std::move(form), &coordinator.env().authManager(), parent);
        dialog->setObjectName(QStringLiteral("cloneForm"));
        return dialog;
    };
    screens.settings = [](AppCoordinator& coordinator, AppearanceController& appearance, QWidget* parent) -> QWidget* {
        AppEnvironment& env = coordinator.env();
        AppSettings& settings = coordinator.appSettings();
        auto* session = new GitHubAccountSession(env.authManager());
        // The pages are built without parents and handed to the settings view in this order:
        // general, account, appearance, updates.
        auto* view = new SettingsView(coordinator.defaults(), env.analyticsReporter(),
                                      {new GeneralSettingsView(settings, env.analyticsReporter()),
                                       new AccountSettingsView(*session, env.errorPresenter(), env.analyticsReporter()),
                                       new AppearanceSettingsView(settings, env.analyticsReporter(),
                                                                  [&appearance](AppearanceSetting option) {
                                                                      // The chosen theme goes through the controller,
                                                                      // which the page does not know; it sees only this
                                                                      // callback.
                                                                      appearance.apply(option);
                                                                  }),
                                       new UpdatesSettingsView(env.updateManager(), env.analyticsReporter())},
                                      parent);
        // The account page holds a reference to the session, so the session is tied to the whole
        // settings view rather than left without an owner.
        session->setParent(view);
        return view;
    };
    screens.repository = MainViewSlots::standard();
    return screens;
}

}  // namespace nemora
