/*
 * Reads git's index by running LsFilesStaged and parsing its NUL-separated records into entries,
 * which readIndex wraps in a snapshot. Malformed records are skipped one by one, so they do not
 * spoil the rest of the listing.
 */
#include "GitIndexReader/GitIndexReader.h"

#include <charconv>

namespace kelvane {

namespace {

// The text is octal and must be used up whole: "100644" gives 33188, while "100x" or an unknown
// mode falls back to regular.
FileMode parseMode(std::string_view text) {
    std::uint32_t raw = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), raw, 8);
    if (error != std::errc{} || end != text.data() + text.size()) return FileMode::regular;
    return fileModeFromRawValue(raw).value_or(FileMode::regular);
}

}  // namespace

GitIndexReader::GitIndexReader(std::shared_ptr<GitCommandable> commandRunner)
    : commandRunner_(std::move(commandRunner)) {}

GitIndexSnapshot GitIndexReader::readIndex(const std::filesystem::path&, const CancellationToken& token) {
    CommandResult result = commandRunner_->run(GitCommand::LsFilesStaged{}, token);
    // A failed run gives the same empty snapshot as an index without entries.
    if (result.exitCode != 0) return {};
    return GitIndexSnapshot(parseIndexFromLsFilesStage(result.standardOutput));
}

std::vector<IndexEntry> GitIndexReader::parseIndexFromLsFilesStage(std::string_view output) {
    std::vector<IndexEntry> entries;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\0', start);
        if (end == std::string_view::npos) end = output.size();
        std::string_view record = output.substr(start, end - start);
        // After a last record without a NUL this is one past the size, which still ends the loop.
        start = end + 1;

        // "<mode> <id> <stage>\t<path>". Only the first tab separates: with -z
        // git prints paths verbatim, tabs included.
        std::size_t tab = record.find('\t');
        if (tab == std::string_view::npos || tab == 0 || tab + 1 == record.size()) continue;
        std::string_view metadata = record.substr(0, tab);
        std::string_view path = record.substr(tab + 1);

        std::string_view fields[3];
        std::size_t count = 0;
        std::size_t position = 0;
        while (position < metadata.size()) {
            std::size_t space = metadata.find(' ', position);
            if (space == std::string_view::npos) space = metadata.size();
            if (space > position) {
                // A fourth field pushes the count to 4, so the check below refuses the record just
                // as it does one with too few.
                if (count == 3) {
                    ++count;
                    break;
                }
                fields[count++] = metadata.substr(position, space - position);
            }
            position = space + 1;
        }
        if (count != 3) continue;

        // The stage is required but not kept, so a path with several stages yields several entries
        // of the same path.
        IndexEntry entry;
        entry.path = std::string(path);
        entry.sha1 = std::string(fields[1]);
        entry.fileMode = parseMode(fields[0]);
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace kelvane
