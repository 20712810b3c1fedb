#pragma once

#include <QString>

namespace nemora {

// A generated commit message: the summary line and the body (empty when the
// backend sent none), both trimmed at both ends.
struct CommitMessage {
    QString message;
    QString body;

    friend bool operator==(const CommitMessage&, const CommitMessage&) = default;
};

}  // namespace nemora
