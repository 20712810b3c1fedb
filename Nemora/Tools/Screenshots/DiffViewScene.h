#pragma once

#include <QTemporaryDir>
#include <QWidget>

#include <memory>

namespace nemora {

namespace fixtures {
class FixtureRepository;
}

class GitFile;
class SignedOutHosting;

class AppSettings;
class AnalyticsReporting;
class CrashReporting;
class DiffView;
class DiffViewModel;
class ErrorPresenter;
class RepositorySession;
class UserDefaults;

// The diff view for the screenshot run, over a session of its own: the
// fixture's change (src/app.c where it has one) in the unified or split
// layout, or the preview of a picture committed in a scratch clone of the
// fixture and changed on disk since (the preview shows the committed
// version), or, in a scratch clone, that change after one of its changed
// lines was staged.
class DiffViewScene : public QWidget {
    Q_OBJECT

public:
    enum class Mode { unified, split, image, lineStaged };

    // Throws when the repository cannot be loaded or the diff not shown.
    DiffViewScene(const fixtures::FixtureRepository& fixture, Mode mode, QWidget* parent = nullptr);
    ~DiffViewScene() override;

private:
    void open(const QString& repositoryPath);
    // Loads `file`'s diff; throws when it was not drawn.
    void load(const GitFile& file);
    void stageFirstChangedLine(const GitFile& file);

    QTemporaryDir scratch_;
    std::unique_ptr<SignedOutHosting> auth_;
    std::unique_ptr<CrashReporting> crashes_;
    std::unique_ptr<AnalyticsReporting> analytics_;
    std::unique_ptr<ErrorPresenter> errors_;
    std::unique_ptr<UserDefaults> defaults_;
    std::unique_ptr<AppSettings> settings_;
    std::unique_ptr<RepositorySession> session_;
    std::unique_ptr<DiffViewModel> model_;
    DiffView* view_ = nullptr;
};

}  // namespace nemora
