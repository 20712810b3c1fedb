#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace nemora {

// The texts of a commit-message request.
class CommitPromptBuilder {
public:
    CommitPromptBuilder() = delete;

    // Blocks separated by a blank line: the branch (when there is one, an
    // empty name included), the recent messages as given (when there are
    // any), the diff, and the answer-format instruction.
    static QString buildPrompt(const QString& diff, const std::optional<QString>& branch,
                               const QStringList& recentMessages);

    // One line: brief for 1, detailed for 3, balanced for anything else.
    static QString verbosityInstruction(int verbosity);
};

}  // namespace nemora
