#pragma once

#include "Core/Domain/SearchToken.h"

#include <kelvane/Models/Branches.h>
#include <kelvane/Models/Commit.h>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nemora {

// The commit list's search: the free text and the tokens, the loaded ids that
// pass the free text (kept, recomputed only when an input changes), the branch
// and stash restrictions on top of them, and the tokens to suggest.
//
// It reads the loaded list of its owner, which must call `commitsChanged()`
// after every change of `commitIDs` or `commitIndex`. Each commit's texts are
// folded for matching once, the first time a search needs them, so a
// keystroke only folds the query.
class CommitSearch : public QObject {
    Q_OBJECT

public:
    using CommitIDs = std::deque<std::string>;
    using CommitIndex = std::unordered_map<std::string, kelvane::Commit>;
    using StashPredicate = std::function<bool(const std::string&)>;

    CommitSearch(const CommitIDs& commitIDs, const CommitIndex& commitIndex, QObject* parent = nullptr);
    ~CommitSearch() override;

    const QString& searchQuery() const { return searchQuery_; }
    // Every assignment filters again; the signal is only for a new value.
    void setSearchQuery(const QString& query);

    const QList<SearchToken>& searchTokens() const { return searchTokens_; }
    void setSearchTokens(const QList<SearchToken>& tokens);

    // The owner's list changed: forget what was derived from it and filter again.
    void commitsChanged();

    // The ids the commit table shows: the free-text result restricted by the
    // first branch token (commits reachable from the branches whose name
    // contains the query; none without `branches`) and by a stash token.
    CommitIDs filteredIDs(const std::optional<kelvane::Branches>& branches, const StashPredicate& isStashCommit) const;

    // Author names for an author token, else the kinds not yet used.
    // `branchNames` is accepted for the caller's convenience and not used.
    QList<SearchToken> suggestedTokens(const QStringList& branchNames) const;

signals:
    void searchQueryChanged();
    void searchTokensChanged();
    void textFilteredIDsChanged();

private:
    struct FoldedTexts {
        QString title;
        QString body;
        QString id;
        QString author;
        QString authorName;  // unfolded, for the author-name tests
    };
    // One loaded commit of the list, in list order.
    struct Row {
        const kelvane::Commit* commit = nullptr;  // null when the index lacks the id
        const FoldedTexts* texts = nullptr;
        std::int32_t node = -1;  // its commit's place in `parentNodes_`
    };

    QString trimmedQuery() const;
    bool hasKind(SearchToken::Kind kind) const;
    void updateFilteredCommits();
    void ensureRows() const;
    bool keepsRow(const Row& row, const QString& foldedQuery, const QStringList& authorValues) const;
    // Marks every loaded commit reachable from `start` through parent links;
    // a commit already marked is not walked again.
    void markReachable(const std::string& start, std::vector<char>& reached) const;

    const CommitIDs& commitIDs_;
    const CommitIndex& commitIndex_;
    QString searchQuery_;
    QList<SearchToken> searchTokens_;
    CommitIDs textFilteredIDs_;
    // Row numbers of `textFilteredIDs_`; valid while `rowsValid_`, and only
    // filled when a query or a token is present.
    std::vector<std::int32_t> textFilteredRows_;
    bool textFilteredRowsCurrent_ = false;

    // Derived from the owner's list, rebuilt lazily after it changes.
    mutable bool rowsValid_ = false;
    mutable std::vector<Row> rows_;
    // Every commit of the index as a node, with its loaded parents.
    mutable std::unordered_map<std::string_view, std::int32_t> nodeOfID_;
    mutable std::vector<std::vector<std::int32_t>> parentNodes_;
    // Survives list changes: a commit's texts never change.
    mutable std::unordered_map<std::string, FoldedTexts> foldedTexts_;
};

}  // namespace nemora
