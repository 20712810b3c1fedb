#pragma once

#include "Core/Domain/SearchToken.h"

#include <QList>
#include <QWidget>

#include <vector>

class QCompleter;
class QHBoxLayout;
class QLineEdit;
class QStringListModel;

namespace nemora {

// The history's search: the tokens chosen so far, each a button that takes
// itself away, then the free text. The suggested tokens drop down as a
// completer; picking one turns it into a token and clears the text.
// Backspace in empty text takes the last token away.
class CommitSearchField : public QWidget {
    Q_OBJECT

public:
    explicit CommitSearchField(QWidget* parent = nullptr);

    const QList<SearchToken>& tokens() const { return tokens_; }
    // Emits tokensChanged only on a real change.
    void setTokens(const QList<SearchToken>& tokens);
    void setText(const QString& text);
    const std::vector<SearchToken>& suggestions() const { return suggestions_; }
    void setSuggestions(const std::vector<SearchToken>& suggestions);
    // Turns suggestion `index` into a token.
    void chooseSuggestion(int index);
    // Focuses the text (Ctrl+F).
    void activate();

signals:
    void textEdited(const QString& text);
    void tokensChanged(const QList<nemora::SearchToken>& tokens);
    // The field took the focus.
    void searchingStarted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildTokenButtons();

    QHBoxLayout* tokenRow_;
    QLineEdit* edit_;
    QCompleter* completer_;
    QStringListModel* suggestionModel_;
    QList<SearchToken> tokens_;
    std::vector<SearchToken> suggestions_;
};

}  // namespace nemora
