#pragma once

#include "Core/Domain/Conflict/ConflictSuggestion.h"

#include <QFrame>

#include <utility>
#include <vector>

class QLabel;
class QPlainTextEdit;

namespace nemora {

class ConflictConfidenceBadge;

// One suggestion of the suggestions sheet: the hunk's ordinal and the
// model's confidence, its explanation, the proposed lines, and what it would
// change outside the conflict blocks. Every edit outside the blocks is listed
// with its find and replace text, so nothing lands in the file unseen.
// Texts are selectable.
class ConflictSuggestionPage : public QFrame {
    Q_OBJECT

public:
    // `hunkIndex`: the hunk's position in the file, from 0.
    ConflictSuggestionPage(int hunkIndex, ConflictSuggestion suggestion, QWidget* parent = nullptr);

    // Applied, or applicable (its outside edits still fit the document), or
    // neither: stale.
    void setState(bool isApplied, bool canApply);

    const ConflictSuggestion& suggestion() const { return suggestion_; }
    QLabel* title() const { return title_; }
    ConflictConfidenceBadge* badge() const { return badge_; }
    QLabel* explanation() const { return explanation_; }
    // None when the suggestion proposes the empty text.
    QPlainTextEdit* lines() const { return lines_; }
    // Find and replace text of each outside edit, in order.
    const std::vector<std::pair<QPlainTextEdit*, QPlainTextEdit*>>& outsideEdits() const { return edits_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ConflictSuggestion suggestion_;
    QLabel* title_;
    ConflictConfidenceBadge* badge_;
    QLabel* explanation_;
    QPlainTextEdit* lines_ = nullptr;
    QLabel* outsideNote_;
    QWidget* editList_;
    std::vector<std::pair<QPlainTextEdit*, QPlainTextEdit*>> edits_;
};

}  // namespace nemora
