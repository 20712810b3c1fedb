/*
 * Keeps a token list and a free text and reports edits of either by signal. Picks, button clicks,
 * Backspace and outside calls meet in setTokens, which stores the list, rebuilds the buttons and
 * then emits. Suggestions come from outside, usually in answer to textEdited, and the popup's rows
 * share their indexes with suggestions_, which is how a picked row finds its token.
 */
#include "Features/CommitList/CommitSearchField.h"

#include "Core/Utilities/Localized.h"
#include "Core/Utilities/VisibleText.h"
#include "DesignSystem/Components/SystemSymbol.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringListModel>
#include <QToolButton>

namespace nemora {

CommitSearchField::CommitSearchField(QWidget* parent)
    : QWidget(parent), tokenRow_(new QHBoxLayout), edit_(new QLineEdit(this)),
      completer_(new QCompleter(this)), suggestionModel_(new QStringListModel(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(4);
    tokenRow_->setContentsMargins(0, 0, 0, 0);
    tokenRow_->setSpacing(4);
    layout->addLayout(tokenRow_);
    layout->addWidget(edit_, 1);
    edit_->setObjectName(QStringLiteral("commitSearchText"));
    edit_->setPlaceholderText(Localized(QStringLiteral("commitList.search.prompt")));
    edit_->setClearButtonEnabled(true);
    edit_->installEventFilter(this);
    // The view model already narrows the suggestions to the text.
    completer_->setModel(suggestionModel_);
    completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    // Attached with setWidget, not as the line edit's own completer, so a pick does not write its
    // title into the text; in return setSuggestions has to open the popup itself.
    completer_->setWidget(edit_);
    connect(completer_, qOverload<const QModelIndex&>(&QCompleter::activated), this,
            [this](const QModelIndex& index) { chooseSuggestion(index.row()); });
    connect(edit_, &QLineEdit::textEdited, this, &CommitSearchField::textEdited);
    setFocusProxy(edit_);
}

void CommitSearchField::setTokens(const QList<SearchToken>& tokens) {
    // Ends the loop when a listener of tokensChanged hands the same list back; tokens_ is stored
    // before the signal for that reason.
    if (tokens == tokens_) return;
    tokens_ = tokens;
    rebuildTokenButtons();
    emit tokensChanged(tokens_);
}

void CommitSearchField::setText(const QString& text) {
    // QLineEdit::setText moves the cursor to the end, so text that comes back unchanged must not
    // be set again.
    if (edit_->text() != text) edit_->setText(text);
}

void CommitSearchField::setSuggestions(const std::vector<SearchToken>& suggestions) {
    if (suggestions == suggestions_) return;
    suggestions_ = suggestions;
    QStringList titles;
    for (const SearchToken& token : suggestions_) {
        // A token without a value yields the bare name of its kind. With label L and value v the
        // title is "L: v".
        const QString label = SearchToken{token.kind, std::nullopt}.displayName();
        titles << (token.value ? label + QStringLiteral(": ") + visibleText(*token.value) : label);
    }
    suggestionModel_->setStringList(titles);
    // Only while the user types: focusing the field alone opens no popup.
    if (edit_->hasFocus() && !edit_->text().isEmpty() && !titles.isEmpty()) completer_->complete();
}

void CommitSearchField::chooseSuggestion(int index) {
    if (index < 0 || index >= static_cast<int>(suggestions_.size())) return;
    QList<SearchToken> tokens = tokens_;
    // Copied before the text is cleared, since a listener of textEdited may replace suggestions_.
    tokens.append(suggestions_[static_cast<std::size_t>(index)]);
    edit_->clear();
    // clear() does not raise the line edit's textEdited, so listeners are told by hand.
    emit textEdited(QString());
    if (completer_->popup()) completer_->popup()->hide();
    setTokens(tokens);
}

void CommitSearchField::activate() {
    edit_->setFocus(Qt::ShortcutFocusReason);
    edit_->selectAll();
}

void CommitSearchField::rebuildTokenButtons() {
    while (QLayoutItem* item = tokenRow_->takeAt(0)) {
        // The button may be the one whose click is being handled, so it is deleted later. The
        // layout item is separate and goes at once.
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
    for (int index = 0; index < tokens_.size(); ++index) {
        const SearchToken& token = tokens_[index];
        auto* button = new QToolButton(this);
        button->setText(textWithoutMnemonics(token.displayName()) + QStringLiteral("  ×"));
        button->setIcon(SystemSymbol::icon(token.systemImage()));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        // The index holds because a token change rebuilds the buttons: of three, removing 1 leaves
        // new buttons 0 and 1.
        connect(button, &QToolButton::clicked, this, [this, index] {
            QList<SearchToken> tokens = tokens_;
            if (index < tokens.size()) tokens.removeAt(index);
            setTokens(tokens);
        });
        tokenRow_->addWidget(button);
    }
}

bool CommitSearchField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_) {
        if (event->type() == QEvent::FocusIn) emit searchingStarted();
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Backspace && key->modifiers() == Qt::NoModifier && edit_->text().isEmpty() &&
                !tokens_.isEmpty()) {
                QList<SearchToken> tokens = tokens_;
                tokens.removeLast();
                setTokens(tokens);
                // Consumes the key, so the line edit does not handle it too.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace nemora
