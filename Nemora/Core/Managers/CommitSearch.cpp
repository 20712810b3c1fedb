/*
 * Filters the owner's commit list in two stages. `updateFilteredCommits` matches the query and
 * tokens against folded texts and keeps the result in `textFilteredIDs_`; `filteredIDs` then
 * narrows it by branch reachability and stash membership, using state the caller passes in. Both
 * work on rows that `ensureRows` builds on demand from the owner's containers. The owner has to
 * call `commitsChanged` after changing those, since the rows hold pointers into them.
 */
#include "Core/Managers/CommitSearch.h"

#include "Core/Utilities/StringExtensions.h"

#include <QLocale>
#include <QSet>

#include <algorithm>
#include <utility>

namespace nemora {

namespace {

QString searchText(const std::string& value) {
    return QString::fromStdString(value);
}

}  // namespace

CommitSearch::CommitSearch(const CommitIDs& commitIDs, const CommitIndex& commitIndex, QObject* parent)
    : QObject(parent), commitIDs_(commitIDs), commitIndex_(commitIndex), textFilteredIDs_(commitIDs) {}

CommitSearch::~CommitSearch() = default;

void CommitSearch::setSearchQuery(const QString& query) {
    const bool changed = searchQuery_ != query;
    searchQuery_ = query;
    // Runs before the signal, so a slot that reads the filtered ids gets the result for the new
    // query.
    updateFilteredCommits();
    if (changed) emit searchQueryChanged();
}

void CommitSearch::setSearchTokens(const QList<SearchToken>& tokens) {
    const bool changed = searchTokens_ != tokens;
    searchTokens_ = tokens;
    updateFilteredCommits();
    if (changed) emit searchTokensChanged();
}

void CommitSearch::commitsChanged() {
    // The rows point into the owner's containers, which just changed.
    rowsValid_ = false;
    rows_.clear();
    nodeOfID_.clear();
    parentNodes_.clear();
    // Row numbers belong to one state of the list: row 2 may be another commit now, so equal
    // numbers no longer prove an equal result.
    textFilteredRowsCurrent_ = false;
    // Texts of commits still loaded are kept, so they need not be folded again after a reload. The
    // rows, which point at these entries, were cleared above.
    std::erase_if(foldedTexts_, [this](const auto& entry) { return !commitIndex_.contains(entry.first); });
    updateFilteredCommits();
}

QString CommitSearch::trimmedQuery() const {
    return searchQuery_.trimmed();
}

bool CommitSearch::hasKind(SearchToken::Kind kind) const {
    return std::any_of(searchTokens_.begin(), searchTokens_.end(),
                       [kind](const SearchToken& token) { return token.kind == kind; });
}

void CommitSearch::ensureRows() const {
    if (rowsValid_) return;
    nodeOfID_.clear();
    nodeOfID_.reserve(commitIndex_.size());
    std::vector<const kelvane::Commit*> nodeCommits;
    nodeCommits.reserve(commitIndex_.size());
    // Nodes are numbered in the index's iteration order, not in display order; `row.node` links
    // the two. Numbering finishes before parents are looked up, because a parent may come later in
    // the map than its child.
    for (const auto& [id, commit] : commitIndex_) {
        nodeOfID_.emplace(id, static_cast<std::int32_t>(nodeCommits.size()));
        nodeCommits.push_back(&commit);
    }
    parentNodes_.assign(nodeCommits.size(), {});
    for (std::size_t node = 0; node < nodeCommits.size(); ++node) {
        for (const std::string& parent : nodeCommits[node]->parents) {
            const auto found = nodeOfID_.find(parent);
            if (found != nodeOfID_.end()) parentNodes_[node].push_back(found->second);
        }
    }
    rows_.clear();
    rows_.reserve(commitIDs_.size());
    for (const std::string& id : commitIDs_) {
        Row row;
        const auto found = nodeOfID_.find(id);
        if (found != nodeOfID_.end()) {
            row.node = found->second;
            row.commit = nodeCommits[static_cast<std::size_t>(row.node)];
            auto [entry, inserted] = foldedTexts_.try_emplace(id);
            if (inserted) {
                const kelvane::Commit& commit = *row.commit;
                entry->second = FoldedTexts{foldedForMatching(searchText(commit.title)), foldedForMatching(searchText(commit.body)),
                                            foldedForMatching(searchText(commit.id)),
                                            foldedForMatching(searchText(commit.author.name)), searchText(commit.author.name)};
            }
            row.texts = &entry->second;
        }
        // Added even for an id without a commit, so that row numbers stay equal to positions in
        // `commitIDs_`, which later steps index with them.
        rows_.push_back(row);
    }
    rowsValid_ = true;
}

bool CommitSearch::keepsRow(const Row& row, const QString& foldedQuery, const QStringList& authorValues) const {
    // The caller must leave out rows without a commit, as `ensureRows` sets no `texts` for them.
    const FoldedTexts& texts = *row.texts;
    // An empty folded query (only combining marks, say) matches nothing, as `matches` does.
    auto matchesQuery = [&foldedQuery](const QString& folded) {
        return !foldedQuery.isEmpty() && folded.contains(foldedQuery);
    };
    if (searchTokens_.isEmpty()) {
        return matchesQuery(texts.title) || matchesQuery(texts.body) || matchesQuery(texts.id) ||
               matchesQuery(texts.author);
    }
    bool matched = false;
    if (hasKind(SearchToken::Kind::author)) {
        // Tokens widen the match here: one that fits is enough. Chosen author values replace the
        // typed query for the author test. With the value `bot` and the query `fix`, a commit by
        // `Build Robot` matches whatever its title, and a commit token would also let in rows that
        // mention `fix`.
        if (!authorValues.isEmpty()) {
            matched = std::any_of(authorValues.begin(), authorValues.end(), [&texts](const QString& value) {
                return texts.authorName.contains(value, Qt::CaseInsensitive);
            });
        } else {
            matched = matchesQuery(texts.author);
        }
    }
    if (!matched && hasKind(SearchToken::Kind::commit)) {
        matched = matchesQuery(texts.id) || matchesQuery(texts.title) || matchesQuery(texts.body);
    }
    // Branch and stash tokens restrict later, on the branch graph and the stash list.
    return matched || hasKind(SearchToken::Kind::branch) || hasKind(SearchToken::Kind::stash);
}

void CommitSearch::updateFilteredCommits() {
    const QString query = trimmedQuery();
    if (query.isEmpty() && searchTokens_.isEmpty()) {
        // Without query and tokens the whole list passes and no rows are needed. Dropping the flag
        // keeps the next query from being compared with this cleared set.
        textFilteredRows_.clear();
        textFilteredRowsCurrent_ = false;
        if (textFilteredIDs_ != commitIDs_) {
            textFilteredIDs_ = commitIDs_;
            emit textFilteredIDsChanged();
        }
        return;
    }
    ensureRows();
    const QString foldedQuery = query.isEmpty() ? QString() : foldedForMatching(query);
    QStringList authorValues;
    for (const SearchToken& token : searchTokens_) {
        if (token.kind == SearchToken::Kind::author && token.value) authorValues.append(*token.value);
    }
    std::vector<std::int32_t> kept;
    kept.reserve(rows_.size());
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        const Row& row = rows_[r];
        if (!row.commit) continue;
        if (query.isEmpty() || keepsRow(row, foldedQuery, authorValues)) kept.push_back(static_cast<std::int32_t>(r));
    }
    // Same rows in an unchanged list, so the ids need not be collected again.
    if (textFilteredRowsCurrent_ && kept == textFilteredRows_) return;
    CommitIDs ids;
    for (std::int32_t r : kept) ids.push_back(commitIDs_[static_cast<std::size_t>(r)]);
    textFilteredRows_ = std::move(kept);
    textFilteredRowsCurrent_ = true;
    // Rows can move while the ids stay: a commit that does not match, put in front, turns rows [0,
    // 2] into [1, 3]. No signal is sent then.
    if (ids != textFilteredIDs_) {
        textFilteredIDs_ = std::move(ids);
        emit textFilteredIDsChanged();
    }
}

void CommitSearch::markReachable(const std::string& start, std::vector<char>& reached) const {
    // Ids outside the loaded window end the walk: the table cannot show them.
    const auto found = nodeOfID_.find(start);
    if (found == nodeOfID_.end()) return;
    // An explicit stack, so the depth of the history does not use up the call stack.
    std::vector<std::int32_t> pending{found->second};
    while (!pending.empty()) {
        const std::int32_t node = pending.back();
        pending.pop_back();
        char& mark = reached[static_cast<std::size_t>(node)];
        // A node can be pending twice. If M has parents C and A, and A has parent C, then M pushes
        // C and A, A is popped and pushes C again, and the second C popped finds the mark.
        if (mark) continue;
        mark = 1;
        for (std::int32_t parent : parentNodes_[static_cast<std::size_t>(node)]) {
            if (!reached[static_cast<std::size_t>(parent)]) pending.push_back(parent);
        }
    }
}

CommitSearch::CommitIDs CommitSearch::filteredIDs(const std::optional<kelvane::Branches>& branches,
                                                  const StashPredicate& isStashCommit) const {
    const bool byBranch = hasKind(SearchToken::Kind::branch);
    const bool byStash = hasKind(SearchToken::Kind::stash);
    if (!byBranch && !byStash) return textFilteredIDs_;

    // A token is present, so the free-searchText stage filled the rows.
    ensureRows();
    const QString term = trimmedQuery();
    std::vector<std::int32_t> kept = textFilteredRows_;
    if (byBranch) {
        // One array serves all matching refs, so history shared by several branches is walked
        // once. Without `branches` nothing is marked and no row is left.
        std::vector<char> reached(parentNodes_.size(), 0);
        if (branches) {
            for (const auto* refs : {&branches->local, &branches->remote}) {
                for (const kelvane::GitRef& ref : *refs) {
                    // With a branch token the query is matched against ref names; an empty one
                    // starts from all local and remote branches.
                    if (term.isEmpty() || searchText(ref.name).contains(term, Qt::CaseInsensitive)) {
                        markReachable(ref.hash, reached);
                    }
                }
            }
        }
        std::erase_if(kept, [&](std::int32_t r) {
            const std::int32_t node = rows_[static_cast<std::size_t>(r)].node;
            return node < 0 || !reached[static_cast<std::size_t>(node)];
        });
    }
    if (byStash) {
        const QString foldedTerm = term.isEmpty() ? QString() : foldedForMatching(term);
        std::erase_if(kept, [&](std::int32_t r) {
            // Without a predicate no commit counts as a stash, so all rows go.
            if (!isStashCommit || !isStashCommit(commitIDs_[static_cast<std::size_t>(r)])) return true;
            if (term.isEmpty()) return false;
            const FoldedTexts& texts = *rows_[static_cast<std::size_t>(r)].texts;
            // A term that folds to nothing drops the row, whereas an empty term kept it above.
            return foldedTerm.isEmpty() || !(texts.title.contains(foldedTerm) || texts.body.contains(foldedTerm));
        });
    }
    CommitIDs ids;
    for (std::int32_t r : kept) ids.push_back(commitIDs_[static_cast<std::size_t>(r)]);
    return ids;
}

QList<SearchToken> CommitSearch::suggestedTokens(const QStringList& branchNames) const {
    Q_UNUSED(branchNames)
    QList<SearchToken> suggestions;
    // Without an author token the kinds not yet in use are offered, whatever the query says; with
    // one, author names take their place.
    if (!hasKind(SearchToken::Kind::author)) {
        for (SearchToken::Kind kind : SearchToken::allKinds()) {
            if (!hasKind(kind)) suggestions.append(SearchToken{kind, std::nullopt});
        }
        return suggestions;
    }
    const QLocale locale;
    const QString query = locale.toLower(trimmedQuery());
    QSet<QString> chosen;
    for (const SearchToken& token : searchTokens_) {
        if (token.kind == SearchToken::Kind::author && token.value) chosen.insert(*token.value);
    }
    QSet<QString> seen;
    for (const std::string& id : commitIDs_) {
        const auto found = commitIndex_.find(id);
        if (found == commitIndex_.end()) continue;
        const QString name = searchText(found->second.author.name);
        // A name is considered once, at its first place in the list, so suggestions follow the
        // order of the commits.
        if (seen.contains(name)) continue;
        seen.insert(name);
        if (chosen.contains(name)) continue;
        if (query.isEmpty() || locale.toLower(name).contains(query)) {
            suggestions.append(SearchToken{SearchToken::Kind::author, name});
        }
    }
    return suggestions;
}

}  // namespace nemora
