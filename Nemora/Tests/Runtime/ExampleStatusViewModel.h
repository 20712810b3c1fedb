#pragma once

#include "Core/Git/EngineClient.h"
#include "Core/Services/ErrorReporting.h"
#include "Core/Utilities/SupersedingToken.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>

#include <memory>

namespace nemora::testing {

// The smallest view model written the way every view model is: observable
// properties set through assignIfChanged, engine calls through an owned
// EngineClient, one superseding token so the newest load wins, failures to
// the session's ErrorReporting (an alert), cancellations shown nowhere.
class ExampleStatusViewModel : public QObject {
    Q_OBJECT

public:
    ExampleStatusViewModel(std::shared_ptr<kelvane::GitRepositoryProtocol> repository, ErrorReporting& errors,
                           QObject* parent = nullptr);

    const QStringList& paths() const { return paths_; }
    bool isLoading() const { return isLoading_; }

    // Starts a load; an older one still running is superseded.
    void reload();
    // Stops the load in progress; what is shown stays.
    void cancel();

    // The load itself, for callers that await it.
    QCoro::Task<void> load();

signals:
    void pathsChanged();
    void isLoadingChanged();

private:
    void setPaths(QStringList paths);
    void setIsLoading(bool loading);

    EngineClient engine_;
    ErrorReporting& errors_;
    SupersedingToken loads_;
    QStringList paths_;
    bool isLoading_ = false;
};

}  // namespace nemora::testing
