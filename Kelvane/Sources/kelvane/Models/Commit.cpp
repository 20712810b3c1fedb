/*
 * Splits one NUL-separated log record into the fields of a Commit. tryParse cuts the record into
 * views, checks that all the fields are there and only then copies them out; parse is the same
 * read for callers that want an exception instead of an empty optional. The order of the fields is
 * fixed by their index in tryParse, so the log format that produces the records must list them in
 * the same order.
 */
#include <kelvane/Models/Commit.h>

#include <kelvane/GitCommand/GitError.h>

#include <array>
#include <charconv>
#include <cstdint>

namespace kelvane {

namespace {

constexpr std::size_t fieldCount = 11;

// A decimal number of seconds; anything else (empty text included) is the epoch.
double parseTime(std::string_view text) {
    // Plain digits, as git writes a time, are the exact integer from_chars
    // would give, without its general number reader.
    if (!text.empty() && text.size() <= 15) {
        std::uint64_t seconds = 0;
        bool digits = true;
        for (char c : text) {
            if (c < '0' || c > '9') {
                digits = false;
                break;
            }
            seconds = seconds * 10 + static_cast<std::uint64_t>(c - '0');
        }
        if (digits) return static_cast<double>(seconds);
    }
    // from_chars refuses a leading plus sign that a number reader accepts.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return 0;
    return value;
}

std::vector<std::string> splitParents(std::string_view text) {
    std::vector<std::string> parents;
    std::size_t start = 0;
    // Moving start past each space ends the loop once it exceeds the size. Empty stretches add
    // nothing, so a root commit's empty field gives no parents.
    while (start <= text.size()) {
        std::size_t space = text.find(' ', start);
        if (space == std::string_view::npos) space = text.size();
        if (space > start) parents.emplace_back(text.substr(start, space - start));
        start = space + 1;
    }
    return parents;
}

}  // namespace

Commit Commit::parse(std::string_view record) {
    std::optional<Commit> commit = tryParse(record);
    if (!commit) throw GitError::nothingToCommit();
    return std::move(*commit);
}

std::optional<Commit> Commit::tryParse(std::string_view record) {
    std::array<std::string_view, fieldCount> fields;
    std::size_t count = 0;
    std::size_t start = 0;
    while (count < fieldCount) {
        // The last field also ends at a NUL if one follows; anything after that is ignored.
        std::size_t nul = record.find('\0', start);
        if (nul == std::string_view::npos) {
            fields[count++] = record.substr(start);
            break;
        }
        fields[count++] = record.substr(start, nul - start);
        start = nul + 1;
    }
    // Fewer than ten NULs leave fields unset, and the record is refused as a whole rather than
    // filled in part.
    if (count < fieldCount) return std::nullopt;

    Commit commit;
    commit.id = fields[0];
    commit.parents = splitParents(fields[1]);
    commit.tree = fields[2];
    commit.author = Author{std::string(fields[3]), std::string(fields[4]), parseTime(fields[5]), {}};
    commit.committer = Author{std::string(fields[6]), std::string(fields[7]), parseTime(fields[8]), {}};
    commit.title = fields[9];
    commit.body = fields[10];
    return commit;
}

}  // namespace kelvane
