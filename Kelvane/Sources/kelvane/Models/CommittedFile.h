#pragma once

#include <kelvane/Models/GitChangeType.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane {

// One file changed by a commit or a stash; for a rename `path` is the new path.
class CommittedFile {
public:
    GitChangeType changeType;

    CommittedFile(std::string path, GitChangeType changeType) : changeType(std::move(changeType)), path_(std::move(path)) {}

    const std::string& path() const { return path_; }
    const std::string& id() const { return path_; }

    friend bool operator==(const CommittedFile&, const CommittedFile&) = default;

private:
    std::string path_;
};

// Files of a commit or stash by path, each path once, in the order git first
// listed them. Iterates like a map: `for (const auto& [path, file] : files)`.
// The files sit in one vector that copies share until one of them changes, so
// a listing of 100,000 files passes from the engine to the screens without
// being copied; there is no lookup table either, as a listing is built from
// git's output once and looked up in only now and then.
class CommittedFiles {
public:
    // A listed file in the form a map's entry has.
    struct Entry {
        const std::string& first;
        const CommittedFile& second;
    };

    class const_iterator {
    public:
        using difference_type = std::ptrdiff_t;
        using value_type = Entry;

        const_iterator() = default;
        explicit const_iterator(std::vector<CommittedFile>::const_iterator at) : at_(at) {}
        Entry operator*() const { return Entry{at_->path(), *at_}; }
        const_iterator& operator++() {
            ++at_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++at_;
            return before;
        }
        friend bool operator==(const const_iterator&, const const_iterator&) = default;

    private:
        std::vector<CommittedFile>::const_iterator at_;
    };

    CommittedFiles() = default;
    // `files` in listing order. A path listed again replaces the file of its
    // first listing, which keeps its place (as insertOrAssign does).
    explicit CommittedFiles(std::vector<CommittedFile> files);

    // Adds `file` under `path`, its own path; a path already listed gets the
    // new file in its old place. Quick for a path after the last one, else
    // linear: large listings are built by the constructor.
    void insertOrAssign(const std::string& path, CommittedFile file);

    const CommittedFile* find(std::string_view path) const;
    bool contains(std::string_view path) const { return find(path) != nullptr; }
    std::size_t size() const { return files_ ? files_->size() : 0; }
    bool empty() const { return size() == 0; }

    Entry operator[](std::size_t position) const {
        const CommittedFile& file = files()[position];
        return Entry{file.path(), file};
    }
    const_iterator begin() const { return const_iterator(files().begin()); }
    const_iterator end() const { return const_iterator(files().end()); }

    // The files in listing order.
    const std::vector<CommittedFile>& files() const;
    // The same vector, for holders that share it.
    std::shared_ptr<const std::vector<CommittedFile>> shared() const;
    // True when every path sorts after the one before it, byte by byte (git
    // lists a commit's files so); lookups then halve instead of scanning.
    bool isAscending() const { return ascending_; }

    friend bool operator==(const CommittedFiles& a, const CommittedFiles& b) {
        return a.files_ == b.files_ || a.files() == b.files();
    }

private:
    // The vector to change, copied first if another holder shares it.
    std::vector<CommittedFile>& own();

    std::shared_ptr<std::vector<CommittedFile>> files_;
    bool ascending_ = true;
};

}  // namespace kelvane

template <>
struct std::hash<kelvane::CommittedFile> {
    std::size_t operator()(const kelvane::CommittedFile& file) const noexcept {
        return std::hash<std::string>{}(file.path()) * 31 + std::hash<kelvane::GitChangeType>{}(file.changeType);
    }
};
