#include "RefReader/RefsByCommit.h"

namespace kelvane {

void RefsByCommit::append(const std::string& commit, GitRef ref) {
    auto [position, inserted] = positions_.try_emplace(commit, entries_.size());
    if (inserted) entries_.emplace_back(commit, std::vector<GitRef>{});
    entries_[position->second].second.push_back(std::move(ref));
}

const std::vector<GitRef>* RefsByCommit::find(std::string_view commit) const {
    auto position = positions_.find(commit);
    return position == positions_.end() ? nullptr : &entries_[position->second].second;
}

std::vector<std::string> RefsByCommit::commits() const {
    std::vector<std::string> result;
    result.reserve(entries_.size());
    for (const auto& entry : entries_) result.push_back(entry.first);
    return result;
}

}  // namespace kelvane
