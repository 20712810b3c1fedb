#pragma once

#include <QTemporaryDir>
#include <QWidget>

#include <memory>

namespace nemora {

class SignedOutHosting;

class AppSettings;
class AnalyticsReporting;
class CrashReporting;
class CommitListView;
class CommitListViewModel;
class ErrorPresenter;
class PendingConfirmationStore;
class RepositorySession;
class UserDefaults;

// The commit history of a repository for the screenshot run: a session of
// its own over the folder, loaded before the picture, signed out, pictures
// of authors off (nothing goes to the network), the popover open on the
// first commit that has several refs.
class CommitHistoryScene : public QWidget {
    Q_OBJECT

public:
    // Throws when the repository cannot be loaded.
    explicit CommitHistoryScene(const QString& repositoryPath, QWidget* parent = nullptr);
    ~CommitHistoryScene() override;

    CommitListView& view() const { return *view_; }

    // Opens the branch popover over the first row listing several chips,
    // by resting the pointer on its chip; throws when none opened. The
    // scene is to be on view, laid out.
    void openPopover();

private:
    QTemporaryDir scratch_;
    std::unique_ptr<SignedOutHosting> auth_;
    std::unique_ptr<CrashReporting> crashes_;
    std::unique_ptr<AnalyticsReporting> analytics_;
    std::unique_ptr<ErrorPresenter> errors_;
    std::unique_ptr<UserDefaults> defaults_;
    std::unique_ptr<AppSettings> settings_;
    std::unique_ptr<PendingConfirmationStore> pending_;
    std::unique_ptr<RepositorySession> session_;
    std::unique_ptr<CommitListViewModel> model_;
    CommitListView* view_ = nullptr;
};

}  // namespace nemora
