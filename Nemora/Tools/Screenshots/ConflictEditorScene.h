#pragma once

#include <QTemporaryDir>
#include <QWidget>

#include <memory>

namespace nemora {

namespace fixtures {
class FixtureRepository;
}

class SignedOutHosting;

class ConflictView;
class ConflictViewModel;
class AnalyticsReporting;
class CrashReporting;
class ErrorPresenter;
class RepositorySession;

// The conflict editor for the screenshot run: a scratch repository of its
// own stopped on a merge conflict in two blocks (diff3 style), the file
// loaded and one line of the first block already chosen.
class ConflictEditorScene : public QWidget {
    Q_OBJECT

public:
    // Throws when the repository cannot be made or loaded. Its git runs
    // under the fixture's configuration.
    explicit ConflictEditorScene(const fixtures::FixtureRepository& fixture, QWidget* parent = nullptr);
    ~ConflictEditorScene() override;

    ConflictView& view() const { return *view_; }

private:
    void write(const QString& content);

    QTemporaryDir scratch_;
    QString repository_;
    std::unique_ptr<SignedOutHosting> auth_;
    std::unique_ptr<CrashReporting> crashes_;
    std::unique_ptr<AnalyticsReporting> analytics_;
    std::unique_ptr<ErrorPresenter> errors_;
    std::unique_ptr<RepositorySession> session_;
    std::unique_ptr<ConflictViewModel> model_;
    ConflictView* view_ = nullptr;
};

}  // namespace nemora
