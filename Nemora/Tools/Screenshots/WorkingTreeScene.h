#pragma once

#include <QTemporaryDir>
#include <QWidget>

#include <filesystem>
#include <memory>

namespace nemora {

namespace fixtures {
class FixtureRepository;
}

class AppSettings;
class CommitSectionViewModel;
class AnalyticsReporting;
class CrashReporting;
class ErrorPresenter;
class FileOpening;
class GitHubAuthManaging;
class RepositorySession;
class UserDefaults;
class WorkingTreeView;
class WorkingTreeViewModel;

// The working-tree screen of a repository for the screenshot run, with a
// session of its own, loaded before the picture and signed out.
//   normal      the repository as it is
//   conflicts   a scratch clone stopped in a merge with a conflicted file
//   generating  the composer while a message is being written
//   verbosity   a scratch clone with the composer's verbosity popup open
class WorkingTreeScene : public QWidget {
    Q_OBJECT

public:
    enum class Variant { normal, conflicts, generating, verbosity };

    // Throws when the repository cannot be prepared or loaded.
    // Its git runs under the fixture's configuration.
    WorkingTreeScene(const fixtures::FixtureRepository& fixture, Variant variant, QWidget* parent = nullptr);
    ~WorkingTreeScene() override;

    WorkingTreeView& view() const { return *view_; }

private:
    class Generator;
    class QuietOpener;

    std::filesystem::path scratchClone(const fixtures::FixtureRepository& fixture);
    std::filesystem::path stoppedMerge(const fixtures::FixtureRepository& fixture);

    QTemporaryDir scratch_;
    std::unique_ptr<GitHubAuthManaging> auth_;
    std::unique_ptr<CrashReporting> crashes_;
    std::unique_ptr<AnalyticsReporting> analytics_;
    std::unique_ptr<ErrorPresenter> errors_;
    std::unique_ptr<UserDefaults> defaults_;
    std::unique_ptr<AppSettings> settings_;
    std::unique_ptr<FileOpening> opener_;
    std::unique_ptr<RepositorySession> session_;
    std::unique_ptr<WorkingTreeViewModel> model_;
    WorkingTreeView* view_ = nullptr;
};

}  // namespace nemora
