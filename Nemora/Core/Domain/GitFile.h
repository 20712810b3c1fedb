#pragma once

#include <kelvane/Models/CommittedFile.h>
#include <kelvane/Models/GitChangeType.h>
#include <kelvane/Models/WorkingTreeFile.h>

#include <QHashFunctions>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace nemora {

// One row of a file list: a file of a commit or stash, or one side (staged or
// unstaged) of a working-tree path. A path changed on both sides gives two rows.
class GitFile {
public:
    enum class Case { committed, staged, unstaged };

    static GitFile committed(kelvane::CommittedFile file) {
        return GitFile(Case::committed, std::make_shared<const kelvane::CommittedFile>(std::move(file)));
    }
    // A file of a list that the row shares (an aliasing pointer into it), so
    // that 100,000 rows copy no path.
    static GitFile committed(std::shared_ptr<const kelvane::CommittedFile> file) {
        return GitFile(Case::committed, std::move(file));
    }
    static GitFile staged(kelvane::WorkingTreeFile file) {
        return GitFile(Case::staged, std::make_shared<const kelvane::WorkingTreeFile>(std::move(file)));
    }
    static GitFile unstaged(kelvane::WorkingTreeFile file) {
        return GitFile(Case::unstaged, std::make_shared<const kelvane::WorkingTreeFile>(std::move(file)));
    }

    Case kind() const { return kind_; }

    // The identity lists and selections key on: the path and "::committed",
    // "::staged" or "::unstaged".
    std::string id() const;
    // The same as id() == value, without building the id (lists compare often).
    bool hasId(std::string_view value) const;
    const std::string& path() const;

    // The payload of a staged or unstaged row; nothing for a committed one.
    const kelvane::WorkingTreeFile* workingTreeFile() const {
        const auto* shared = std::get_if<std::shared_ptr<const kelvane::WorkingTreeFile>>(&payload_);
        return shared ? shared->get() : nullptr;
    }
    const kelvane::CommittedFile* committedFile() const {
        const auto* shared = std::get_if<std::shared_ptr<const kelvane::CommittedFile>>(&payload_);
        return shared ? shared->get() : nullptr;
    }

    // The change on this row's side; `modified` where that side has none.
    kelvane::GitChangeType changeType() const;

    // Equal rows have equal ids and equal change types (a rename's source
    // included); the hash covers the id alone.
    friend bool operator==(const GitFile& a, const GitFile& b) {
        return a.id() == b.id() && a.changeType() == b.changeType();
    }

private:
    // The file is shared and never changed: a row is a few words, and rows
    // of a large commit copy a pointer, not a path.
    using Payload = std::variant<std::shared_ptr<const kelvane::CommittedFile>,
                                 std::shared_ptr<const kelvane::WorkingTreeFile>>;

    GitFile(Case kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}

    Case kind_;
    Payload payload_;
};

inline size_t qHash(const GitFile& file, size_t seed = 0) {
    return ::qHash(QByteArrayView(file.id().data(), static_cast<qsizetype>(file.id().size())), seed);
}

}  // namespace nemora

template <>
struct std::hash<nemora::GitFile> {
    std::size_t operator()(const nemora::GitFile& file) const noexcept { return std::hash<std::string>{}(file.id()); }
};
