/*
 * Does the text preparation in the constructor and leaves matching() and groups() to work on
 * positions. A position indexes refs_ and entries_ alike, so the two must stay the same length and
 * order, and an entry's prefix indexes prefixes_. A search passes the result of matching() to
 * groups(), which turns it into sorted rows.
 */
#include "Features/Sidebar/SidebarBranchIndex.h"

#include "Core/Utilities/StringExtensions.h"
#include "Features/Sidebar/SidebarCollation.h"

#include <QHash>

#include <algorithm>

namespace nemora {

SidebarBranchIndex::SidebarBranchIndex(std::vector<kelvane::GitRef> refs, const DisplayName& displayName) {
    refs_.reserve(refs.size());
    for (auto& ref : refs) refs_.push_back(std::make_shared<const kelvane::GitRef>(std::move(ref)));
    entries_.resize(refs_.size());
    // Every title that is ever compared goes into one ranking: display names
    // (single rows), prefixes (groups, ordered among single rows) and the
    // rests (items within a group).
    std::vector<QString> titles;
    // A starting size, not a limit: a ref that introduces a new prefix adds three titles.
    titles.reserve(refs_.size() * 2);
    QHash<QString, int> prefixIDs;
    std::vector<int> prefixTitleSlots;
    // Slots remember where a title sits in the list, since ranks exist only once all titles are
    // collected. For the display names main, feature/b, feature/a the titles are main, feature/b,
    // feature, b, feature/a, a; the display slots become 0, 1, 4, the remainder slots -1, 3, 5 and
    // the slot of the prefix is 2.
    std::vector<int> displaySlots(refs_.size(), 0);
    std::vector<int> remainderSlots(refs_.size(), -1);
    for (std::size_t i = 0; i < refs_.size(); ++i) {
        Entry& entry = entries_[i];
        entry.name = QString::fromStdString(refs_[i]->name);
        entry.singleID = QStringLiteral("branch:") + entry.name;
        entry.folded = foldedForMatching(entry.name);
        entry.displayName = displayName(*refs_[i]);
        displaySlots[i] = static_cast<int>(titles.size());
        titles.push_back(entry.displayName);
        const QStringList parts = splitOnce(entry.displayName, QLatin1Char('/'));
        // A name with nothing after the slash, such as "feature/", counts as having no prefix: the
        // entry keeps -1 and becomes a single row.
        if (parts.size() != 2 || parts[1].isEmpty()) continue;
        auto found = prefixIDs.constFind(parts[0]);
        // The lookup is case-sensitive, so "Feature" and "feature" make two separate groups.
        if (found == prefixIDs.cend()) {
            found = prefixIDs.insert(parts[0], static_cast<int>(prefixes_.size()));
            prefixes_.push_back(Prefix{QStringLiteral("group:") + parts[0], parts[0], 0});
            prefixTitleSlots.push_back(static_cast<int>(titles.size()));
            titles.push_back(parts[0]);
        }
        entry.prefix = *found;
        entry.remainder = parts[1];
        remainderSlots[i] = static_cast<int>(titles.size());
        titles.push_back(parts[1]);
    }
    const std::vector<int> ranks = SidebarCollation::ranks(titles);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        entries_[i].displayRank = ranks[displaySlots[i]];
        // Entries without a prefix keep rank 0 here, which is never compared: groups() sorts by it
        // only inside a prefix.
        if (remainderSlots[i] >= 0) entries_[i].remainderRank = ranks[remainderSlots[i]];
    }
    for (std::size_t p = 0; p < prefixes_.size(); ++p) prefixes_[p].rank = ranks[prefixTitleSlots[p]];
}

// The caller folds the query the way the names were folded, or letters that differ only by folding
// will not match. Positions come out ascending, which is the listed order groups() relies on for
// ties.
std::vector<int> SidebarBranchIndex::matching(const QString& foldedQuery) const {
    std::vector<int> positions;
    positions.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (foldedQuery.isEmpty() || entries_[i].folded.contains(foldedQuery)) {
            positions.push_back(static_cast<int>(i));
        }
    }
    return positions;
}

// The id is built from the full name and starts with "branch:", so it cannot collide with the
// "group:" id of a prefix of the same name.
SidebarBranchGroup SidebarBranchIndex::single(int position) const {
    const auto at = static_cast<std::size_t>(position);
    const Entry& entry = entries_[at];
    return SidebarBranchGroup{
        entry.singleID, entry.displayName, {SidebarBranchItem{refs_[at], entry.displayName, entry.name}}, false};
}

// Grouping depends on the positions passed in, not on the whole list. With main, feature/b and
// feature/a, all positions give a group feature holding a and b, while position 1 alone gives the
// single row feature/b.
std::vector<SidebarBranchGroup> SidebarBranchIndex::groups(const std::vector<int>& positions) const {
    struct Ranked {
        int rank;
        SidebarBranchGroup group;
    };
    std::vector<Ranked> ranked;
    // Members per prefix, prefixes in order of first appearance.
    std::vector<std::vector<int>> members(prefixes_.size());
    std::vector<int> prefixOrder;
    for (int position : positions) {
        const Entry& entry = entries_[static_cast<std::size_t>(position)];
        if (entry.prefix < 0) {
            ranked.push_back({entry.displayRank, single(position)});
            continue;
        }
        auto& list = members[static_cast<std::size_t>(entry.prefix)];
        // An empty bucket means this is the prefix's first member, so each prefix is noted once
        // and those without a match are not visited.
        if (list.empty()) prefixOrder.push_back(entry.prefix);
        list.push_back(position);
    }
    for (int prefix : prefixOrder) {
        auto& list = members[static_cast<std::size_t>(prefix)];
        if (list.size() == 1) {
            // A lone branch keeps its whole name.
            const int position = list.front();
            ranked.push_back({entries_[static_cast<std::size_t>(position)].displayRank, single(position)});
            continue;
        }
        std::stable_sort(list.begin(), list.end(), [this](int a, int b) {
            return entries_[static_cast<std::size_t>(a)].remainderRank <
                   entries_[static_cast<std::size_t>(b)].remainderRank;
        });
        const Prefix& info = prefixes_[static_cast<std::size_t>(prefix)];
        SidebarBranchGroup group{info.id, info.title, {}, true};
        group.items.reserve(list.size());
        for (int position : list) {
            const auto at = static_cast<std::size_t>(position);
            group.items.push_back(SidebarBranchItem{refs_[at], entries_[at].remainder, entries_[at].name});
        }
        // A group's rank comes from its prefix and a single row's from its whole name; they can be
        // compared because both were ranked in the same call.
        ranked.push_back({info.rank, std::move(group)});
    }
    // On equal ranks a branch without a prefix comes before a group, as those rows were added
    // first.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) { return a.rank < b.rank; });
    std::vector<SidebarBranchGroup> result;
    result.reserve(ranked.size());
    for (auto& entry : ranked) result.push_back(std::move(entry.group));
    return result;
}

}  // namespace nemora
