/*
 * Puts the settings, welcome and start screens on view for a picture. The settings and welcome
 * scenes go through the main window's own action and coordinator, while the start screen is built
 * directly from made-up workspaces. Failures to find or open a screen are thrown as exceptions
 * with a readable message.
 */
#include "Tools/Screenshots/SettingsScenes.h"

#include "App/Coordinator/AppCoordinator.h"
#include "App/Shell/MainWindow.h"
#include "App/Shell/RootViewScreens.h"
#include "Core/Services/Settings/AppSettings.h"
#include "Core/Services/UserDefaults.h"
#include "Features/Settings/SettingsView.h"
#include "Features/Welcome/RepositoryPickerView.h"
#include "Features/Welcome/WelcomeView.h"

#include <QAction>
#include <QApplication>

#include <stdexcept>

namespace nemora {

namespace {

// Shared by the welcome and sign-in scenes. The cast gives null for any other dialog type, which
// becomes an error here instead of a null dereference in the callers.
WelcomeView* firstRunWelcome(ScreenshotContext& context) {
    QDialog* dialog = RootViewScreens::standard().firstRunWelcome(context.window.coordinator(), [] {}, &context.window);
    auto* view = qobject_cast<WelcomeView*>(dialog);
    if (!view) throw std::runtime_error("the first-run welcome is not the welcome view");
    // Qt applies a modality change when a window is next shown, so it is set before the view is
    // displayed; a modal dialog would block the other windows.
    view->setWindowModality(Qt::NonModal);
    return view;
}

}  // namespace

QWidget* makeSettingsScene(ScreenshotContext& context, SettingsTab tab) {
    AppCoordinator& coordinator = context.window.coordinator();
    // An editor the user chose, so the row shows one.
    coordinator.appSettings().setExternalEditorURL(
        QUrl::fromLocalFile(QStringLiteral("/usr/share/applications/gedit.desktop")));
    // Stored before the action is triggered, so that the tab is already in the defaults when the
    // window opens.
    coordinator.defaults().setString(QString::fromLatin1(SettingsView::initialTabKey), rawValue(tab));
    auto* open = context.window.findChild<QAction*>(QStringLiteral("settingsAction"));
    if (!open) throw std::runtime_error("the main window has no Settings item");
    open->trigger();
    // The action returns no window, so it is looked up by object name. Hidden windows are passed
    // over, and the window must be visible by the time trigger() returns.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("settingsWindow") && window->isVisible()) return window;
    }
    throw std::runtime_error("the Settings window did not open");
}

QWidget* makeWelcomeScene(ScreenshotContext& context) { return firstRunWelcome(context); }

QWidget* makeSignInScene(ScreenshotContext& context) {
    WelcomeView* view = firstRunWelcome(context);
    view->advance();
    return view;
}

QWidget* makeRepositoryPickerScene(ScreenshotContext& context) {
    QList<Workspace> recents;
    for (const char* name : {"nemora", "kelvane", "wirehaul"}) {
        recents << Workspace{QString::fromLatin1(name),
                             QUrl::fromLocalFile(QStringLiteral("/home/user/Projects/%1/").arg(QString::fromLatin1(name))),
                             {}};
    }
    recents << Workspace{QStringLiteral("website"),
                         QUrl::fromLocalFile(QStringLiteral("/home/user/Work/clients/northwind/marketing/2026/"
                                                            "spring-campaign/website/")),
                         {}};
    auto* view = new RepositoryPickerView({}, recents, &context.window);
    // Having a parent, the view would otherwise be drawn inside the main window; this flag makes
    // it a window of its own. It is returned hidden and left for the caller to show.
    view->setWindowFlags(Qt::Window);
    view->resize(900, 700);
    return view;
}

}  // namespace nemora
