#pragma once

#include "Core/Services/Hosting/GitAuthProvider.h"
#include "Core/Utilities/Clock.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QTabBar;
class QVBoxLayout;

namespace nemora {

class GitHubAuthManager;
class PrimaryButton;
class SecondaryButton;

// The form that publishes the open repository to the signed-in provider: a
// name (proposed by the host), public or private, and confirm. It runs the
// operation its host hands it: true means published and the form asks to be
// dismissed; false means the operation already told the user why, and the
// form returns to editing so they can try again; a thrown error is shown in
// red under the inputs. The name is trimmed of spaces and tabs.
class CreateRemoteRepoView : public QWidget {
    Q_OBJECT

public:
    using OnCreate = std::function<QCoro::Task<bool>(QString name, bool isPrivate)>;

    static constexpr int width = 440;

    CreateRemoteRepoView(const QString& defaultName, OnCreate onCreate, QWidget* parent = nullptr,
                         Clock& clock = Clock::steady());

    // The provider the texts name; GitHub until set.
    void setProvider(GitAuthProvider provider);
    GitAuthProvider provider() const { return provider_; }
    // Names the manager's connected provider, also when it changes.
    void followProvider(GitHubAuthManager& manager);

    QString trimmedName() const;
    bool isPrivate() const;
    bool canCreate() const;

    // Starts the operation; nothing while it cannot.
    void publish();

    QLabel* heading() const { return heading_; }
    QLabel* hint() const { return hint_; }
    SecondaryButton* cancelButton() const { return cancel_; }
    PrimaryButton* confirmButton() const { return confirm_; }

signals:
    // Cancel, Escape, or a publish that succeeded.
    void dismissRequested();

private:
    void buildHeading(QVBoxLayout* layout);
    void buildFields(QVBoxLayout* layout, const QString& defaultName);
    void buildButtons(QVBoxLayout* layout, Clock& clock);
    void connectControls();
    QCoro::Task<void> run(QString name, bool isPrivate);
    void refresh();

    OnCreate onCreate_;
    GitAuthProvider provider_ = GitAuthProvider::github;
    bool isCreating_ = false;
    std::optional<QString> createError_;
    QLabel* heading_;
    QLabel* subheading_;
    QLineEdit* nameField_;
    QTabBar* visibility_;
    QLabel* hint_;
    QLabel* error_;
    SecondaryButton* cancel_;
    PrimaryButton* confirm_;
};

}  // namespace nemora
