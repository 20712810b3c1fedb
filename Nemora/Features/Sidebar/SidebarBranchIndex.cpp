#include "Features/Sidebar/SidebarBranchIndex.h"

#include "Core/Utilities/StringExtensions.h"
#include "Features/Sidebar/SidebarCollation.h"

#include <QHash>

#include <algorithm>

namespace nemora {

SidebarBranchIndex::SidebarBranchIndex(std::vector<kelvane::GitRef> refs, const DisplayName& displayName)
    : refs_(std::move(refs)) {
    entries_.resize(refs_.size());
    // Every title that is ever compared goes into one ranking: display names
    // (single rows), prefixes (groups, ordered among single rows) and the
    // rests (items within a group).
    std::vector<QString> titles;
    titles.reserve(refs_.size() * 2);
    QHash<QString, int> prefixIDs;
    std::vector<int> prefixTitleSlots;
    std::vector<int> displaySlots(refs_.size(), 0);
    std::vector<int> remainderSlots(refs_.size(), -1);
    for (std::size_t i = 0; i < refs_.size(); ++i) {
        Entry& entry = entries_[i];
        const QString name = QString::fromStdString(refs_[i].name);
        entry.folded = foldedForMatching(name);
        entry.displayName = displayName(refs_[i]);
        displaySlots[i] = static_cast<int>(titles.size());
        titles.push_back(entry.displayName);
        const QStringList parts = splitOnce(entry.displayName, QLatin1Char('/'));
        if (parts.size() != 2 || parts[1].isEmpty()) continue;
        auto found = prefixIDs.constFind(parts[0]);
        if (found == prefixIDs.cend()) {
            found = prefixIDs.insert(parts[0], static_cast<int>(prefixes_.size()));
            prefixes_.push_back(Prefix{parts[0], 0});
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
        if (remainderSlots[i] >= 0) entries_[i].remainderRank = ranks[remainderSlots[i]];
    }
    for (std::size_t p = 0; p < prefixes_.size(); ++p) prefixes_[p].rank = ranks[prefixTitleSlots[p]];
}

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
            ranked.push_back({entry.displayRank,
                              SidebarBranchGroup{QStringLiteral("branch:") + QString::fromStdString(refs_[position].name),
                                                 entry.displayName,
                                                 {SidebarBranchItem{refs_[position], entry.displayName}},
                                                 false}});
            continue;
        }
        auto& list = members[static_cast<std::size_t>(entry.prefix)];
        if (list.empty()) prefixOrder.push_back(entry.prefix);
        list.push_back(position);
    }
    for (int prefix : prefixOrder) {
        const auto& list = members[static_cast<std::size_t>(prefix)];
        if (list.size() == 1) {
            // A lone branch keeps its whole name.
            const int position = list.front();
            const Entry& entry = entries_[static_cast<std::size_t>(position)];
            ranked.push_back({entry.displayRank,
                              SidebarBranchGroup{QStringLiteral("branch:") + QString::fromStdString(refs_[position].name),
                                                 entry.displayName,
                                                 {SidebarBranchItem{refs_[position], entry.displayName}},
                                                 false}});
            continue;
        }
        std::vector<int> sorted = list;
        std::stable_sort(sorted.begin(), sorted.end(), [this](int a, int b) {
            return entries_[static_cast<std::size_t>(a)].remainderRank <
                   entries_[static_cast<std::size_t>(b)].remainderRank;
        });
        SidebarBranchGroup group{QStringLiteral("group:") + prefixes_[static_cast<std::size_t>(prefix)].title,
                                 prefixes_[static_cast<std::size_t>(prefix)].title,
                                 {},
                                 true};
        group.items.reserve(sorted.size());
        for (int position : sorted) {
            group.items.push_back(
                SidebarBranchItem{refs_[position], entries_[static_cast<std::size_t>(position)].remainder});
        }
        ranked.push_back({prefixes_[static_cast<std::size_t>(prefix)].rank, std::move(group)});
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) { return a.rank < b.rank; });
    std::vector<SidebarBranchGroup> result;
    result.reserve(ranked.size());
    for (auto& entry : ranked) result.push_back(std::move(entry.group));
    return result;
}

}  // namespace nemora
