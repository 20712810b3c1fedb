/*
 * Keeps a listing of changed files in one vector behind a shared pointer, where a null pointer
 * stands for an empty listing. Reads go through files(), which hides the null case, and changes go
 * through own(), which first detaches from other holders. The ascending_ flag ties the two sides
 * together: whatever adds files must keep it true to the order, since find relies on it for its
 * binary search.
 */
#include <kelvane/Models/CommittedFile.h>

#include <algorithm>
#include <unordered_map>

namespace kelvane {

CommittedFiles::CommittedFiles(std::vector<CommittedFile> files) {
    // The comparison is strict, so two equal neighbours also clear the flag; a listing that keeps
    // it has no duplicates and skips the work below.
    for (std::size_t i = 1; i < files.size() && ascending_; ++i) ascending_ = files[i - 1].path() < files[i].path();
    if (!ascending_) {
        // Each path once, at its first place, holding its last file.
        std::unordered_map<std::string_view, std::size_t> slotOf;
        slotOf.reserve(files.size());
        std::vector<std::size_t> lastOfSlot;
        lastOfSlot.reserve(files.size());
        for (std::size_t i = 0; i < files.size(); ++i) {
            // For b, a, b the slots are b = 0 and a = 1, and lastOfSlot ends as [2, 1]: the third
            // file, then the second.
            const auto [found, added] = slotOf.try_emplace(files[i].path(), lastOfSlot.size());
            if (added) {
                lastOfSlot.push_back(i);
            } else {
                lastOfSlot[found->second] = i;
            }
        }
        if (lastOfSlot.size() != files.size()) {
            std::vector<CommittedFile> unique;
            unique.reserve(lastOfSlot.size());
            for (std::size_t i : lastOfSlot) unique.push_back(std::move(files[i]));
            files = std::move(unique);
        }
    }
    if (!files.empty()) files_ = std::make_shared<std::vector<CommittedFile>>(std::move(files));
}

void CommittedFiles::insertOrAssign(const std::string& path, CommittedFile file) {
    if (!empty() && !(files_->back().path() < path)) {
        if (const CommittedFile* listed = find(path)) {
            // The index is taken before own() is called, because own() may switch to a copied
            // vector while the pointer still refers to the old one.
            const auto position = static_cast<std::size_t>(listed - files_->data());
            own()[position] = std::move(file);
            return;
        }
        ascending_ = false;
    }
    own().push_back(std::move(file));
}

const CommittedFile* CommittedFiles::find(std::string_view path) const {
    const std::vector<CommittedFile>& listed = files();
    if (ascending_) {
        const auto at = std::lower_bound(
            listed.begin(), listed.end(), path,
            [](const CommittedFile& file, std::string_view key) { return file.path() < key; });
        // lower_bound gives the first path not before the key, which may be a different path,
        // hence the second test.
        return at != listed.end() && at->path() == path ? &*at : nullptr;
    }
    const auto at =
        std::find_if(listed.begin(), listed.end(), [&](const CommittedFile& file) { return file.path() == path; });
    return at != listed.end() ? &*at : nullptr;
}

const std::vector<CommittedFile>& CommittedFiles::files() const {
    // One lasting empty vector lets begin() and end() of an empty listing come from the same
    // container.
    static const std::vector<CommittedFile> none;
    return files_ ? *files_ : none;
}

std::shared_ptr<const std::vector<CommittedFile>> CommittedFiles::shared() const {
    if (files_) return files_;
    return std::make_shared<const std::vector<CommittedFile>>();
}

std::vector<CommittedFile>& CommittedFiles::own() {
    // Another holder may read the shared vector on another thread: it is
    // copied, never changed under it.
    if (!files_) {
        files_ = std::make_shared<std::vector<CommittedFile>>();
    } else if (files_.use_count() > 1) {
        files_ = std::make_shared<std::vector<CommittedFile>>(*files_);
    }
    return *files_;
}

}  // namespace kelvane
