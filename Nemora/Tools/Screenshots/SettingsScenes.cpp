#include "Tools/Screenshots/SettingsScenes.h"

#include "App/Shell/AppearanceController.h"
#include "App/Shell/MainWindow.h"
#include "Core/Services/Analytics/NoopAnalyticsReporter.h"
#include "Core/Services/ErrorPresenter.h"
#include "Core/Services/Settings/AppSettings.h"
#include "Core/Services/SoftwareUpdate/SoftwareUpdateManager.h"
#include "Core/Services/UserDefaults.h"
#include "Features/Settings/AccountSession.h"
#include "Features/Settings/AccountSettingsView.h"
#include "Features/Settings/AppearanceSettingsView.h"
#include "Features/Settings/GeneralSettingsView.h"
#include "Features/Settings/SettingsView.h"
#include "Features/Settings/UpdatesSettingsView.h"
#include "Features/Welcome/RepositoryPickerView.h"
#include "Features/Welcome/WelcomeView.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>

namespace nemora {

namespace {

// A signed-in sample account whose user is already loaded.
class SampleAccount final : public AccountSession {
public:
    bool isAuthenticated() const override { return true; }
    std::optional<GitHubUser> currentUser() const override {
        GitHubUser user;
        user.login = QStringLiteral("octocat");
        user.email = QStringLiteral("octocat@example.com");
        user.createdAt = QDateTime(QDate(2011, 1, 25), QTime(12, 0), Qt::UTC);
        return user;
    }
    bool isLoading() const override { return false; }
    QCoro::Task<void> fetchCurrentUser() override { co_return; }
    void startOAuthFlow(GitAuthProvider) override {}
    void signOut() override {}
};

// No account yet: the first-run welcome goes on to its sign-in step.
class SignedOutAccount final : public AccountSession {
public:
    bool isAuthenticated() const override { return false; }
    std::optional<GitHubUser> currentUser() const override { return std::nullopt; }
    bool isLoading() const override { return false; }
    QCoro::Task<void> fetchCurrentUser() override { co_return; }
    void startOAuthFlow(GitAuthProvider) override {}
    void signOut() override {}
};

// An updater that checked three hours ago and found nothing.
class CheckedUpdater final : public UpdaterBackend {
public:
    void setDelegate(UpdaterDelegate* delegate) override { delegate_ = delegate; }
    void startUpdater() override {}
    bool automaticallyChecksForUpdates() const override { return true; }
    void setAutomaticallyChecksForUpdates(bool) override {}
    bool canCheckForUpdates() const override { return true; }
    bool sessionInProgress() const override { return false; }
    std::optional<QDateTime> lastUpdateCheckDate() const override {
        return QDateTime::currentDateTime().addSecs(-3 * 3600);
    }
    void checkForUpdateInformation() override {}
    void checkForUpdates() override {}
    void finish() { delegate_->finishedUpdateCycle(std::nullopt); }

private:
    UpdaterDelegate* delegate_ = nullptr;
};

struct SceneWorld {
    QTemporaryDir scratch;
    UserDefaults defaults{scratch.filePath(QStringLiteral("defaults.json"))};
    AppSettings settings{defaults};
    NoopAnalyticsReporter analytics;
    ErrorPresenter errors;
    SampleAccount account;
    SignedOutAccount signedOut;
    CheckedUpdater* updater = new CheckedUpdater;
    SoftwareUpdateManager updates{std::unique_ptr<UpdaterBackend>(updater), CurrentAppVersion{"1.4.2"}};

    SceneWorld() {
        settings.setExternalEditorURL(QUrl::fromLocalFile(QStringLiteral("/usr/share/applications/gedit.desktop")));
        updater->finish();
    }
    static SceneWorld& shared() {
        static SceneWorld world;
        return world;
    }
};

}  // namespace

QWidget* makeSettingsScene(ScreenshotContext& context, SettingsTab tab) {
    SceneWorld& w = SceneWorld::shared();
    w.defaults.setString(QString::fromLatin1(SettingsView::initialTabKey), rawValue(tab));
    auto* view = new SettingsView(w.defaults, w.analytics,
                                  {new GeneralSettingsView(w.settings, w.analytics),
                                   new AccountSettingsView(w.account, w.errors, w.analytics),
                                   new AppearanceSettingsView(w.settings, w.analytics, {}),
                                   new UpdatesSettingsView(w.updates, w.analytics)},
                                  &context.window);
    view->setWindowFlags(Qt::Window);
    return view;
}

QWidget* makeWelcomeScene(ScreenshotContext& context) {
    SceneWorld& w = SceneWorld::shared();
    auto* view = new WelcomeView(w.account, w.analytics, w.errors, &context.window);
    view->setWindowModality(Qt::NonModal);
    return view;
}

QWidget* makeSignInScene(ScreenshotContext& context) {
    SceneWorld& w = SceneWorld::shared();
    auto* view = new WelcomeView(w.signedOut, w.analytics, w.errors, &context.window);
    view->setWindowModality(Qt::NonModal);
    view->advance();
    return view;
}

QWidget* makeDarkSettingsScene(ScreenshotContext& context) {
    // Made light, then the application turns dark, as when the user picks
    // Dark with the window open.
    QWidget* view = makeSettingsScene(context, SettingsTab::appearance);
    view->show();
    QCoreApplication::processEvents();
    if (QStyle* fusion = QStyleFactory::create(QString::fromLatin1(AppearanceController::fusionStyle))) {
        QApplication::setStyle(fusion);
    }
    QApplication::setPalette(AppearanceController::darkPalette());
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
    view->setWindowFlags(Qt::Window);
    view->resize(900, 700);
    return view;
}

}  // namespace nemora
