#pragma once

#include <QTemporaryDir>
#include <QWidget>

#include <functional>
#include <memory>

namespace nemora {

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
// fixture's src/app.c in the unified or split layout, or the preview of a
// picture committed in a scratch clone of the fixture and changed on disk
// since (the preview shows the committed version), or, in a scratch clone,
// src/app.c after one of its changed lines was staged.
class DiffViewScene : public QWidget {
    Q_OBJECT

public:
    enum class Mode { unified, split, image, lineStaged };

    // Throws when the repository cannot be loaded or the diff not shown.
    DiffViewScene(const QString& repositoryPath, Mode mode, QWidget* parent = nullptr);
    ~DiffViewScene() override;

private:
    void open(const QString& repositoryPath);
    void stageFirstChangedLine();
    void waitFor(const std::function<bool()>& condition, const char* what);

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
