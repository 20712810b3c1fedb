/*
 * Checks how a search over a loaded commit history filters by free text and by tokens, and which
 * further tokens it then offers. The first test runs a table of cases: each builds its own
 * history, sets the tokens and then the query, and compares the resulting ids and suggestions,
 * order included. The second pins down the strings a token gives to the interface. The last one
 * counts signals and changes the history under a live search. That search works on the history's
 * own containers, so the history must outlive it and commitsChanged() must follow each edit.
 */
#include "Core/Managers/CommitSearch.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace commit_search_tests {

using namespace nemora;
using Kind = SearchToken::Kind;

namespace {

kelvane::Commit makeCommit(std::string id, std::string title, std::string body, std::string author,
                           std::vector<std::string> parents) {
    kelvane::Commit commit;
    commit.id = std::move(id);
    commit.title = std::move(title);
    commit.body = std::move(body);
    commit.author.name = std::move(author);
    commit.parents = std::move(parents);
    return commit;
}

// A small loaded history, newest first:
//   f00d03 feature         <- f00d02 origin/feature <- beef01
//   5a5a01 stash entry     <- beef02
//   beef02 main, origin/main <- beef01 (root)
//   7a9001 only a tag      <- beef01
struct History {
    // The order here is the order of the table, and expected results are written in it. The index
    // only finds a commit by id.
    CommitSearch::CommitIDs ids;
    CommitSearch::CommitIndex index;

    History() {
        // Ids and index are filled from the same list, so each listed id can be looked up.
        for (kelvane::Commit commit : {
                 makeCommit("f00d03", "Add feature flag", "", "Grace", {"f00d02"}),
                 makeCommit("f00d02", "Draft parser", "", "Ada", {"beef01"}),
                 makeCommit("5a5a01", "WIP on main: Resume tweaks", "", "Ada", {"beef02"}),
                 makeCommit("beef02", "Update Resume section", "Mentions the naïve approach", "Ada", {"beef01"}),
                 makeCommit("beef01", "Initial commit", "", "Alan", {}),
                 makeCommit("7a9001", "Tagged experiment", "", "Alan", {"beef01"}),
             }) {
            ids.push_back(commit.id);
            index.emplace(commit.id, commit);
        }
    }
};

// Two local branches, two remote ones, then the current branch's name. Following parents from
// these heads reaches f00d03, f00d02, beef02 and beef01, but neither 5a5a01 nor 7a9001. The cases
// with a branch token rely on that gap.
kelvane::Branches branches() {
    using kelvane::GitRef;
    using kelvane::RefType;
    return kelvane::Branches{{GitRef("main", "beef02", RefType::localBranch),
                              GitRef("feature", "f00d03", RefType::localBranch)},
                             {GitRef("origin/main", "beef02", RefType::remoteBranch),
                              GitRef("origin/feature", "f00d02", RefType::remoteBranch)},
                             std::string("main")};
}

// Stash commits are told by id through this predicate, not by their "WIP on" title.
bool isStash(const std::string& id) {
    return id == "5a5a01";
}

// Without a value the token is a scope that says where the query looks; with one, such as author
// "Ada", it selects by itself.
SearchToken token(Kind kind, std::optional<QString> value = std::nullopt) {
    return SearchToken{kind, std::move(value)};
}

using IDs = std::vector<std::string>;
using Names = QStringList;
// Ids of the tokens without a value, in the order they are suggested. Suggestions are compared as
// a list, so a new kind or another order changes the expected rows.
const Names allKinds{"author", "branch", "commit", "stash"};
const IDs everything{"f00d03", "f00d02", "5a5a01", "beef02", "beef01", "7a9001"};

// One row of the table. When withBranches is false the search gets no branch lists at all, as
// before they are loaded.
struct SearchCase {
    const char* name;
    QString query;
    QList<SearchToken> tokens;
    bool withBranches;
    IDs shown;         // filteredIDs
    Names suggested;   // ids of suggestedTokens
};

}  // namespace

// Take the row with query "A" and author Ada: the authors from newest to oldest are Grace, Ada,
// Ada, Ada, Alan, Alan. Dropping the chosen Ada and the repeats leaves Grace and Alan, and both
// names contain an "a", so both are suggested.
TEST(CommitSearchTest, FiltersAndSuggests) {
    const SearchCase cases[] = {
        {"nothing typed shows the whole list", "", {}, true, everything, allKinds},
        {"free text ignores case and diacritics", "résumé", {}, true, {"5a5a01", "beef02"}, allKinds},
        {"the query is trimmed; bodies count", "  NAIVE\n", {}, true, {"beef02"}, allKinds},
        {"ids match", "beef0", {}, true, {"beef02", "beef01"}, allKinds},
        {"author names match", "alan", {}, true, {"beef01", "7a9001"}, allKinds},
        {"tokens alone filter nothing", "", {token(Kind::author, "Ada")}, true, everything,
         {"author:Grace", "author:Alan"}},
        {"an author value selects, whatever the query", "zzz", {token(Kind::author, "ada")}, true,
         {"f00d02", "5a5a01", "beef02"}, {}},
        {"two author values keep either's commits", "x", {token(Kind::author, "Ada"), token(Kind::author, "Grace")},
         true, {"f00d03", "f00d02", "5a5a01", "beef02"}, {}},
        {"author suggestions: newest first, once, without the chosen", "A", {token(Kind::author, "Ada")}, true,
         {"f00d02", "5a5a01", "beef02"}, {"author:Grace", "author:Alan"}},
        {"author scope looks at author names only", "alan", {token(Kind::author)}, true, {"beef01", "7a9001"},
         {"author:Alan"}},
        {"author and commit scopes: either matches", "alan", {token(Kind::author), token(Kind::commit)}, true,
         {"beef01", "7a9001"}, {"author:Alan"}},
        {"commit scope looks at titles, bodies and ids", "draft", {token(Kind::author), token(Kind::commit)}, true,
         {"f00d02"}, {}},
        {"commit scope does not look at authors", "grace", {token(Kind::commit)}, true, {},
         {"author", "branch", "stash"}},
        {"branch token with a query: reachable from matching branches", "main", {token(Kind::branch)}, true,
         {"beef02", "beef01"}, {"author", "commit", "stash"}},
        {"branch names match without case", "FEATURE", {token(Kind::branch)}, true,
         {"f00d03", "f00d02", "beef01"}, {"author", "commit", "stash"}},
        {"branch token alone: tag-only and stash commits hidden", "", {token(Kind::branch)}, true,
         {"f00d03", "f00d02", "beef02", "beef01"}, {"author", "commit", "stash"}},
        {"branch token without branch lists shows nothing", "", {token(Kind::branch)}, false, {},
         {"author", "commit", "stash"}},
        {"branch token overrides the author step", "main", {token(Kind::author, "Grace"), token(Kind::branch)}, true,
         {"beef02", "beef01"}, {}},
        {"stash token alone: stash commits", "", {token(Kind::stash)}, true, {"5a5a01"},
         {"author", "branch", "commit"}},
        {"stash token with a query: its title or body", "resume", {token(Kind::stash)}, true, {"5a5a01"},
         {"author", "branch", "commit"}},
        {"stash token with a query matching no stash", "draft", {token(Kind::stash)}, true, {},
         {"author", "branch", "commit"}},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the search, so it is destroyed after it.
        History history;
        CommitSearch search(history.ids, history.index);
        search.setSearchTokens(c.tokens);
        search.setSearchQuery(c.query);
        const std::optional<kelvane::Branches> lists =
            c.withBranches ? std::optional(branches()) : std::optional<kelvane::Branches>();
        const CommitSearch::CommitIDs shown = search.filteredIDs(lists, isStash);
        // Copied into a vector because the search returns its own container type; gtest then
        // prints both lists when they differ.
        EXPECT_EQ(IDs(shown.begin(), shown.end()), c.shown);
        QStringList suggested;
        for (const SearchToken& suggestion : search.suggestedTokens({})) suggested << suggestion.id();
        EXPECT_EQ(suggested, c.suggested);
    }
}

// A token with a value has the id "kind:value" and shows the value alone as its label; one without
// uses the kind for both.
TEST(CommitSearchTest, TokenIdentityAndLabel) {
    const struct {
        SearchToken token;
        QString id;
        QString label;
        QString image;
    } cases[] = {
        {token(Kind::author, "Ada"), "author:Ada", "Ada", "book"},
        {token(Kind::branch), "branch", "Branch", "point.topleft.down.to.point.bottomright.filled.curvepath"},
        {token(Kind::commit), "commit", "Commit", "number"},
        {token(Kind::stash), "stash", "Stash", "tray.full"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.token.id(), c.id);
        EXPECT_EQ(c.token.displayName(), c.label);
        EXPECT_EQ(c.token.systemImage(), c.image);
    }
    // The same kind with and without a value must differ, as one selects commits and the other
    // only sets a scope.
    EXPECT_NE(token(Kind::author, "Ada"), token(Kind::author));
}

// Assignments always filter again, but only a real change is announced; the
// list owner's changes reach the result through commitsChanged().
TEST(CommitSearchTest, AnnouncesOnlyRealChanges) {
    History history;
    CommitSearch search(history.ids, history.index);
    // The spies are attached before the first change, so the counts below start from zero.
    QSignalSpy queries(&search, &CommitSearch::searchQueryChanged);
    QSignalSpy results(&search, &CommitSearch::textFilteredIDsChanged);

    search.setSearchQuery("resume");
    search.setSearchQuery("resume");
    EXPECT_EQ(queries.count(), 1);
    EXPECT_EQ(results.count(), 1);

    search.setSearchQuery("résumé");  // a new query, the same result
    EXPECT_EQ(queries.count(), 2);
    EXPECT_EQ(results.count(), 1);

    // The title matches the current query "résumé" once accents are ignored, so adding this commit
    // must change the result.
    const kelvane::Commit added = makeCommit("c0ffee", "Resume polish", "", "Ada", {"f00d03"});
    // Both containers are updated before commitsChanged(), so the search finds the new id in the
    // index when it filters again.
    history.index.emplace(added.id, added);
    history.ids.push_front(added.id);
    search.commitsChanged();
    EXPECT_EQ(results.count(), 2);
    // Without tokens the table shows the free-text result.
    const auto shown = [&search] {
        // With no token set, neither branch lists nor a stash predicate decide the result, so both
        // are left empty.
        const CommitSearch::CommitIDs ids = search.filteredIDs(std::nullopt, {});
        return IDs(ids.begin(), ids.end());
    };
    // The new commit comes first because its id was pushed to the front of the list.
    EXPECT_EQ(shown(), (IDs{"c0ffee", "5a5a01", "beef02"}));

    // The commit is taken out of both containers again, so the cleared query must bring back
    // exactly the original six ids.
    history.ids.pop_front();
    history.index.erase("c0ffee");
    search.commitsChanged();
    search.setSearchQuery("");
    EXPECT_EQ(shown(), everything);
}

}  // namespace commit_search_tests
