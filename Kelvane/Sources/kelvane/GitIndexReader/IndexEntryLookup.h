#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kelvane {

// Reads what the index file holds for one path, without starting git: a
// check that needs one entry should not pay for a process that loads all of
// them.
class IndexEntryLookup {
public:
    // The path's entries (every stage) as opaque bytes: mode, object id and
    // flags of each, or "" when the index has no entry for the path. Equal
    // results mean the index holds the same content for the path. None when
    // the file cannot be read or is in a form this reader does not follow
    // (a split or sparse index, an unknown version, a damaged file).
    static std::optional<std::string> entriesOf(const std::filesystem::path& indexFile, std::string_view path);

    // The same, over the file's bytes.
    static std::optional<std::string> entriesIn(std::string_view index, std::string_view path);

    // Every entry as opaque bytes: path, mode, object id and flags (the
    // stage among them), in index order; no file statistics, so a rewrite
    // that refreshed only those reads the same. "" when there is no index
    // file; none as for entriesOf.
    static std::optional<std::string> allEntriesOf(const std::filesystem::path& indexFile);
};

}  // namespace kelvane
