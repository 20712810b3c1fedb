#pragma once

#include "Core/Services/CommitGenerator/CommitMessage.h"
#include "Core/Utilities/Cancellation.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace nemora {

// What the commit composer needs of a commit-message generator.
class CommitMessageGeneratorProtocol : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // True while a generation runs.
    virtual bool isResponding() const = 0;

    // A commit message for the staged diff, the current branch (none when
    // there is no current branch), a few recent messages and the verbosity
    // setting (1 brief, 2 balanced, 3 detailed).
    virtual QCoro::Task<CommitMessage> generate(QString diff, std::optional<QString> branch,
                                                QStringList recentMessages, int verbosity,
                                                base::CancellationToken token = base::CancellationToken::none()) = 0;

signals:
    void isRespondingChanged();
};

}  // namespace nemora
