#pragma once

#include "Core/Services/Hosting/CreateRepoResponse.h"
#include "Core/Services/Hosting/GitAuthProvider.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

namespace nemora {

// What the repository model sees of the sign-in state. The signals follow a
// change of the values they name.
class GitHubAuthManaging : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~GitHubAuthManaging() override = default;
    virtual bool isAuthenticated() const = 0;
    virtual GitAuthProvider connectedProvider() const = 0;
    // Whether signing in can work at all: an account backend is configured.
    virtual bool canSignIn() const = 0;
    // Creates a repository of the signed-in user on the connected provider.
    virtual QCoro::Task<CreateRepoResponse> createRepo(QString name, bool isPrivate) = 0;

signals:
    void isAuthenticatedChanged();
    void connectedProviderChanged();
};

}  // namespace nemora
