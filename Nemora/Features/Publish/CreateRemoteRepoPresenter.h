#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QDialog;
class QWidget;

namespace nemora {

class CreateRemoteRepoView;
class GitHubAuthManager;
class RepositorySession;

// Shows the publish form as a window-modal sheet over `host` while the
// session's screen state asks for it (an action needed an origin on a hosting
// provider and found none), and clears that request when the sheet closes.
// The form publishes through the session's actions with the source `button`;
// a success clears the request itself, which closes the sheet. A child of
// `host`; GUI thread.
class CreateRemoteRepoPresenter : public QObject {
    Q_OBJECT

public:
    // `defaultName` is read each time the sheet opens (the workspace's name);
    // without an auth manager the texts name GitHub.
    CreateRemoteRepoPresenter(RepositorySession& session, QWidget* host, std::function<QString()> defaultName,
                              GitHubAuthManager* authManager = nullptr);
    ~CreateRemoteRepoPresenter() override;

    // The open sheet and its form, null while closed.
    QDialog* sheet() const;
    CreateRemoteRepoView* form() const;

private:
    void sync();
    void open();
    void close();
    // A member coroutine: its arguments live in its frame, not in a closure
    // the form may drop while git runs.
    QCoro::Task<bool> createAndPush(QString name, bool isPrivate);

    QPointer<RepositorySession> session_;
    QPointer<QWidget> host_;
    std::function<QString()> defaultName_;
    QPointer<GitHubAuthManager> authManager_;
    QPointer<QDialog> sheet_;
    QPointer<CreateRemoteRepoView> form_;
};

}  // namespace nemora
