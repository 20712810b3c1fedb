#include <kelvane/GitCommand/CommitRecordReader.h>

#include <kelvane/Extensions/StringExtensions.h>
#include <kelvane/GitCommand/GitError.h>

#include <charconv>
#include <cstdint>

namespace kelvane {

namespace {

// A decimal number of seconds; anything else (empty text included) is the
// epoch: git prints no time for a commit whose ident it cannot read.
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

GitError unreadableRecord() { return GitError::logFailed("git printed a commit record that could not be read"); }

// Object ids separated by single spaces, as git prints them; none for a root.
std::vector<std::string> parentsOf(std::string_view text) {
    std::vector<std::string> parents;
    if (text.empty()) return parents;
    for (std::size_t start = 0;;) {
        const std::size_t space = text.find(' ', start);
        const std::string_view parent = text.substr(start, space - start);
        if (!isValidSHA(parent)) throw unreadableRecord();
        parents.emplace_back(parent);
        if (space == std::string_view::npos) return parents;
        start = space + 1;
    }
}

std::string_view withoutTrailingSpace(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || (text.back() >= '\t' && text.back() <= '\r'))) text.remove_suffix(1);
    return text;
}

}  // namespace

bool CommitRecordReader::take(std::string_view field) {
    switch (field_++) {
    case 0:
        if (!isValidSHA(field)) throw unreadableRecord();
        commit_ = Commit{};
        commit_.id = field;
        return false;
    case 1: commit_.parents = parentsOf(field); return false;
    case 2:
        if (!isValidSHA(field)) throw unreadableRecord();
        commit_.tree = field;
        return false;
    case 3: commit_.author.name = field; return false;
    case 4: commit_.author.email = field; return false;
    case 5: commit_.author.timestamp = parseTime(field); return false;
    case 6: commit_.committer.name = field; return false;
    case 7: commit_.committer.email = field; return false;
    case 8: commit_.committer.timestamp = parseTime(field); return false;
    case 9: commit_.title = field; return false;
    default:
        if (body_ == Body::firstLine) {
            field = field.substr(0, field.find('\n'));
        } else {
            while (!field.empty() && (field.front() == '\n' || field.front() == '\r')) field.remove_prefix(1);
        }
        commit_.body = withoutTrailingSpace(field);
        field_ = 0;
        return true;
    }
}

void CommitRecordReader::finish() const {
    if (field_ != 0 || !partial_.empty()) throw unreadableRecord();
}

std::vector<Commit> CommitRecordReader::readAll(std::string_view output, Body body) {
    std::vector<Commit> commits;
    // Eleven NULs a record: never grows while it fills.
    commits.reserve(countOf(output, '\0') / 11);
    CommitRecordReader reader(body);
    reader.read(output, [&commits](Commit&& commit) { commits.push_back(std::move(commit)); });
    reader.finish();
    return commits;
}

}  // namespace kelvane
