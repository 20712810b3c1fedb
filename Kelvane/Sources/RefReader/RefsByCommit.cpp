#include "RefReader/RefsByCommit.h"

#include <functional>

namespace kelvane {

namespace {

std::size_t hashOf(std::string_view text) { return std::hash<std::string_view>{}(text); }

}  // namespace

const std::vector<RefsByCommit::Entry>& RefsByCommit::entries() const {
    static const std::vector<Entry> none;
    return body_ ? body_->entries : none;
}

RefsByCommit::Body& RefsByCommit::mutableBody() {
    if (!body_) {
        body_ = std::make_shared<Body>();
    } else if (body_.use_count() > 1) {
        body_ = std::make_shared<Body>(*body_);
    }
    return *body_;
}

void RefsByCommit::rehash(Body& body, std::size_t slotCount) {
    body.positions.assign(slotCount, 0);
    const std::size_t mask = slotCount - 1;
    for (std::size_t position = 0; position < body.entries.size(); ++position) {
        std::size_t i = hashOf(body.entries[position].first) & mask;
        while (body.positions[i] != 0) i = (i + 1) & mask;
        body.positions[i] = static_cast<std::uint32_t>(position + 1);
    }
}

void RefsByCommit::reserve(std::size_t commits) {
    Body& body = mutableBody();
    body.entries.reserve(commits);
    std::size_t slotCount = 16;
    while (slotCount < commits * 2) slotCount *= 2;
    if (slotCount > body.positions.size()) rehash(body, slotCount);
}

void RefsByCommit::append(std::string_view commit, GitRef ref) {
    Body& body = mutableBody();
    if ((body.entries.size() + 1) * 2 > body.positions.size()) rehash(body, body.positions.empty() ? 16 : body.positions.size() * 2);
    const std::size_t mask = body.positions.size() - 1;
    std::size_t i = hashOf(commit) & mask;
    for (; body.positions[i] != 0; i = (i + 1) & mask) {
        Entry& entry = body.entries[body.positions[i] - 1];
        if (entry.first == commit) {
            entry.second.push_back(std::move(ref));
            return;
        }
    }
    body.positions[i] = static_cast<std::uint32_t>(body.entries.size() + 1);
    body.entries.emplace_back(std::string(commit), std::vector<GitRef>{});
    body.entries.back().second.push_back(std::move(ref));
}

const std::vector<GitRef>* RefsByCommit::find(std::string_view commit) const {
    if (!body_ || body_->positions.empty()) return nullptr;
    const std::size_t mask = body_->positions.size() - 1;
    for (std::size_t i = hashOf(commit) & mask; body_->positions[i] != 0; i = (i + 1) & mask) {
        const Entry& entry = body_->entries[body_->positions[i] - 1];
        if (entry.first == commit) return &entry.second;
    }
    return nullptr;
}

std::vector<std::string> RefsByCommit::commits() const {
    std::vector<std::string> result;
    result.reserve(size());
    for (const auto& entry : entries()) result.push_back(entry.first);
    return result;
}

}  // namespace kelvane
