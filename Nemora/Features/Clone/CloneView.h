#pragma once

#include "Core/Services/Hosting/GitAuthProvider.h"
#include "Core/Utilities/Clock.h"

#include <kelvane/Models/CloneProgress.h>

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QProgressBar;
class QVBoxLayout;

namespace nemora {

class GitHubAuthManager;
class PrimaryButton;
class SecondaryButton;

// The clone form: a repository address and a destination folder. It runs the
// clone its host hands it, shows each progress line as it comes, and asks to
// be dismissed once the clone succeeded. A failure shows its text in red and
// keeps both inputs for another try. The form never decides where the
// repository lands or what the address means: the host's operation does
// (and refuses an address git could read as an option).
class CloneView : public QWidget {
    Q_OBJECT

public:
    using ProgressHandler = std::function<void(const kelvane::CloneProgress&)>;
    // The trimmed address, the chosen parent folder and where progress goes;
    // a normal return is success.
    using OnClone = std::function<QCoro::Task<void>(QString url, QString folder, ProgressHandler onProgress)>;

    static constexpr int width = 480;

    explicit CloneView(OnClone onClone, QWidget* parent = nullptr, Clock& clock = Clock::steady());

    // The provider whose host the address placeholder names; GitHub until set.
    void setProvider(GitAuthProvider provider);
    void followProvider(GitHubAuthManager& manager);

    QString trimmedURL() const;
    const std::optional<QString>& destination() const { return destination_; }
    // What the folder chooser sets.
    void setDestination(const QString& folder);
    bool canClone() const;
    bool isCloning() const { return isCloning_; }

    // Starts the clone; nothing while it cannot.
    void startClone();
    // Opens the folder chooser (non-blocking).
    void chooseFolder();

    // "stage…", "stage: 1,234/2,741" or "stage: 45% (1,234/2,741)", counts
    // grouped as `locale` does.
    static QString statusDescription(const kelvane::CloneProgress& progress, const QLocale& locale);
    // The percent as a fraction; none without one.
    static std::optional<double> fractionCompleted(const kelvane::CloneProgress& progress);

    QLineEdit* urlField() const { return urlField_; }
    QLabel* statusLabel() const { return status_; }
    SecondaryButton* cancelButton() const { return cancel_; }

signals:
    // Cancel, Escape, or a clone that succeeded (once).
    void dismissRequested();

private:
    void buildFields(QVBoxLayout* layout);
    void buildFeedback(QVBoxLayout* layout);
    void buildButtons(QVBoxLayout* layout, Clock& clock);
    void connectControls();
    QCoro::Task<void> run(QString url, QString folder);
    void setProgress(const kelvane::CloneProgress& progress);
    void refresh();

    OnClone onClone_;
    GitAuthProvider provider_ = GitAuthProvider::github;
    std::optional<QString> destination_;
    bool isCloning_ = false;
    std::optional<QString> cloneError_;
    std::optional<kelvane::CloneProgress> cloneProgress_;
    QLineEdit* urlField_;
    QLabel* folder_;
    QAbstractButton* browse_;
    QLabel* error_;
    QWidget* progressRow_;
    QProgressBar* progressBar_;
    QLabel* status_;
    SecondaryButton* cancel_;
    PrimaryButton* clone_;
};

}  // namespace nemora
