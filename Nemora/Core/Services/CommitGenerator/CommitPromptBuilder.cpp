/*
 * Composes the two texts that steer the model: the prompt, made of tagged blocks in a fixed order,
 * and the verbosity line that ends the system text. Optional blocks are left out whole, tags
 * included, when there is nothing to put in them.
 */
#include "Core/Services/CommitGenerator/CommitPromptBuilder.h"

namespace nemora {

QString CommitPromptBuilder::buildPrompt(const QString& diff, const std::optional<QString>& branch,
                                         const QStringList& recentMessages) {
    QStringList blocks;
    // Only a missing branch drops the block; an empty name still yields the tags around an empty
    // line.
    if (branch) {
        blocks << QStringList{QStringLiteral("<branch_name>"), *branch, QStringLiteral("</branch_name>")}.join(u'\n');
    }
    if (!recentMessages.isEmpty()) {
        blocks << QStringLiteral("<commit_message_history>\n") + recentMessages.join(u'\n') +
                      QStringLiteral("\n</commit_message_history>");
    }
    blocks << QStringList{QStringLiteral("<diff>"), diff, QStringLiteral("</diff>")}.join(u'\n');
    blocks << QStringLiteral(
        "Respond with ONLY the commit message: summary on line 1, optional body starting on line 3 (blank line 2). "
        "No XML tags, no extra commentary.");
    // The separator goes only between blocks, so a left-out block leaves no gap: with neither
    // branch nor history the prompt is the diff block, a blank line and the format instruction.
    return blocks.join(QStringLiteral("\n\n"));
}

QString CommitPromptBuilder::verbosityInstruction(int verbosity) {
    // These lines speak of an "override" and of conventions "above", so they make sense only after
    // the bundled instructions, where systemText puts them.
    switch (verbosity) {
    case 1:
        return QStringLiteral(
            "Verbosity override: brief. Write a concise summary line. Always include a body, but keep it to exactly 1 "
            "short sentence.");
    case 3:
        return QStringLiteral(
            "Verbosity override: detailed. Always include a body after the summary line. Explain the motivation, what "
            "changed, and any relevant context in 2\u20134 sentences.");
    default: return QStringLiteral("Verbosity override: balanced. Follow the standard conventions above.");
    }
}

}  // namespace nemora
