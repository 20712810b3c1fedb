#pragma once

#include "App/Shell/MainView.h"
#include "App/Shell/RootViewScreens.h"
#include "DesignSystem/PlainMessageBox.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QStackedWidget;

class QToolBar;

namespace nemora {

class AccentSpinner;
class AppearanceController;
class UserDefaults;

// The content of the main window: the start screen, a spinner while a
// repository loads, or the repository screen (a new one per folder and view
// models). It hosts the error alert and the first-run and clone dialogs,
// applies the appearance, reacts to activation and to opened callback
// addresses, and starts the launch sequence the first time it is shown.
class AppRootView : public QWidget {
    Q_OBJECT

public:
    static constexpr auto hasSeenFirstRunWelcomeKey = "dev.vantrel.macOS.nemora.hasSeenFirstRunWelcome";
    static constexpr int spinnerSize = 24;

    enum class Screen { welcome, loading, repository };

    struct Dependencies {
        RootViewScreens screens = RootViewScreens::standard();
        // The appearance is left alone when null.
        AppearanceController* appearance = nullptr;
        // Shows the Settings window (or brings it forward).
        std::function<void()> openSettings;
        // The standard user defaults when null.
        UserDefaults* defaults = nullptr;
        // GitHubConfig::callbackScheme() when empty.
        QString callbackScheme;
        // Off for pictures of the screens: showing the view then starts nothing.
        bool launchOnShow = true;
    };

    AppRootView(AppCoordinator& coordinator, Dependencies dependencies, QWidget* parent = nullptr);
    ~AppRootView() override;

    Screen screen() const { return screen_; }
    QWidget* currentScreen() const;
    QWidget* picker() const { return picker_; }
    AccentSpinner* spinner() const { return spinner_; }
    MainView* mainView() const { return mainView_; }
    // The repository screen's toolbar while it is on view, else none.
    QToolBar* toolbar() const;
    PlainMessageBox* alert() const { return alert_; }

    bool hasSeenFirstRunWelcome() const;
    // The repository on screen has changes in its working tree.
    bool titleMarker() const;
    // What the window's title names: the repository screen's workspace and
    // branch, or nothing while no repository is on screen.
    QString title() const;

    // The launch, once: the appearance, the sign-in restore, the start task
    // and, on a first run, the welcome. Showing the view calls it.
    void start();
    // An address opened in the application: only the callback scheme, to the
    // letter. signInCompleted follows only when it completed a pending sign-in.
    void openURL(const QString& text);
    void applicationStateChanged(Qt::ApplicationState state);

signals:
    void screenChanged();
    // A callback address completed the sign-in the user started.
    void signInCompleted();
    void titleChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void followDisplaySettings();
    void buildAlert();
    void observeCoordinator();
    void showRoute();
    void showRepository();
    void applyAppearance();
    void syncShouldOpenSettings();
    void syncAlert();
    void syncCloneSheet();
    void dismissFirstRunWelcome();
    QCoro::Task<void> cloneFromSheet(QString url, QUrl folder, AppCoordinator::CloneProgressHandler onProgress);
    void runDetached(QCoro::Task<void> task);
    QCoro::Task<void> completeSignIn(QUrl url);

    AppCoordinator& coordinator_;
    RootViewScreens screens_;
    AppearanceController* appearance_;
    std::function<void()> openSettings_;
    UserDefaults& defaults_;
    QString callbackScheme_;
    bool launchOnShow_;
    QStackedWidget* stack_;
    QWidget* pickerPage_;
    QPointer<QWidget> picker_;
    AccentSpinner* spinner_;
    QWidget* repositoryPage_;
    QPointer<MainView> mainView_;
    PlainMessageBox* alert_;
    QPointer<QDialog> firstRun_;
    QPointer<QDialog> clone_;
    Screen screen_ = Screen::welcome;
    std::optional<bool> wasActive_;
    bool started_ = false;
};

}  // namespace nemora
