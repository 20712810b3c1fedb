// Random staging, unstaging and discarding of lines, hunks and files, in
// several encodings, against real git, checked after every step against a small model of what each step
// means for the bytes of the index and of the working file. Seeded, so a
// failure names the seed and step that reproduce it; NEMORA_STAGING_SEED and
// NEMORA_STAGING_STEPS change both for longer local runs.
#include <kelvane/GitRepository/GitRepository.h>

#include <kelvane/GitCommand/CommandRunner.h>
#include <kelvane/ObjectCache/ObjectCache.h>
#include "Support/GitFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace staging_oracle_tests {

using namespace kelvane;
using kelvane::testing::GitFixture;
using LineType = DiffLine::LineType;

namespace {

using Content = std::optional<std::string>;  // absent: no such file / no index entry

// A file as lines, each keeping its own ending: "\n", or nothing for a last
// line without one.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end + 1 - start));
        start = end + 1;
    }
    return lines;
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line;
    return text;
}

std::string withoutEnding(const std::string& line) {
    return !line.empty() && line.back() == '\n' ? line.substr(0, line.size() - 1) : line;
}

std::string ending(const std::string& line) { return !line.empty() && line.back() == '\n' ? "\n" : ""; }

std::string describe(const Content& content) {
    if (!content) return "(none)";
    std::string out = "\"";
    for (char c : *content) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// "@@ -a[,b] +c[,d] @@", read on its own here rather than by the engine.
struct Header {
    std::int64_t oldStart = 0, oldCount = 1, newStart = 0, newCount = 1;
};

Header readHeader(const std::string& text) {
    Header header;
    std::size_t at = text.find('-') + 1;
    auto number = [&](std::int64_t& value) {
        std::size_t end = at;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
        value = std::stoll(text.substr(at, end - at));
        at = end;
    };
    number(header.oldStart);
    if (text[at] == ',') {
        ++at;
        number(header.oldCount);
    }
    at = text.find('+', at) + 1;
    number(header.newStart);
    if (text[at] == ',') {
        ++at;
        number(header.newCount);
    }
    return header;
}

// One side of a hunk: which of its lines belong to that side, and where in
// the file that side starts.
struct Side {
    bool isOld;
    std::int64_t start, count;

    static Side of(const DiffHunk& hunk, bool isOld) {
        Header h = readHeader(hunk.header);
        return isOld ? Side{true, h.oldStart, h.oldCount} : Side{false, h.newStart, h.newCount};
    }
    bool has(LineType type) const { return type == LineType::unchanged || type == (isOld ? LineType::removed : LineType::added); }
    // Index into the file of the side's first hunk line.
    std::size_t first() const { return static_cast<std::size_t>(count == 0 ? start : start - 1); }
    // Index into the file of hunk line `i`, or of the place after the side's
    // lines above it when the line is not on this side.
    std::size_t position(const DiffHunk& hunk, std::size_t i) const {
        std::size_t at = first();
        for (std::size_t k = 0; k < i; ++k) {
            if (has(hunk.lines[k].type)) ++at;
        }
        return at;
    }
};

// A removed line and an added line count as one change when they stand at
// the same place of equally long removed and added blocks that follow each
// other directly.
std::optional<std::pair<std::size_t, std::size_t>> partners(const DiffHunk& hunk, std::size_t i) {
    const auto& lines = hunk.lines;
    auto runOf = [&](std::size_t k, LineType type) {
        std::size_t from = k, to = k;
        while (from > 0 && lines[from - 1].type == type) --from;
        while (to < lines.size() && lines[to].type == type) ++to;
        return std::make_pair(from, to);
    };
    if (lines[i].type == LineType::removed) {
        auto [from, to] = runOf(i, LineType::removed);
        if (to >= lines.size() || lines[to].type != LineType::added) return std::nullopt;
        auto added = runOf(to, LineType::added);
        if (added.second - added.first != to - from) return std::nullopt;
        return std::make_pair(i, to + (i - from));
    }
    auto [from, to] = runOf(i, LineType::added);
    if (from == 0 || lines[from - 1].type != LineType::removed) return std::nullopt;
    auto removed = runOf(from - 1, LineType::removed);
    if (removed.second - removed.first != to - from) return std::nullopt;
    return std::make_pair(removed.first + (i - from), i);
}

// Moves line `i` of `hunk` (with its partner) into `target`, the file on the
// `targetIsOld` side of the hunk, taking text from `source`, the other side.
std::string moveLine(const std::string& target, const std::string& source, const DiffHunk& hunk, std::size_t i,
                     bool targetIsOld) {
    std::vector<std::string> t = splitLines(target);
    const std::vector<std::string> s = splitLines(source);
    const Side targetSide = Side::of(hunk, targetIsOld), sourceSide = Side::of(hunk, !targetIsOld);
    if (auto pair = partners(hunk, i)) {
        std::size_t targetLine = targetIsOld ? pair->first : pair->second;
        std::size_t sourceLine = targetIsOld ? pair->second : pair->first;
        std::size_t at = targetSide.position(hunk, targetLine);
        const std::string& replacement = s.at(sourceSide.position(hunk, sourceLine));
        // The line keeps the place of a last line only where it replaces one.
        t.at(at) = withoutEnding(replacement) + (at + 1 == t.size() ? ending(replacement) : "\n");
    } else if (targetSide.has(hunk.lines[i].type)) {
        t.erase(t.begin() + static_cast<std::ptrdiff_t>(targetSide.position(hunk, i)));
    } else {
        std::size_t at = targetSide.position(hunk, i);
        const std::string& added = s.at(sourceSide.position(hunk, i));
        if (at == t.size()) {
            if (!t.empty() && ending(t.back()).empty()) t.back() += "\n";
            t.push_back(added);
        } else {
            t.insert(t.begin() + static_cast<std::ptrdiff_t>(at), withoutEnding(added) + "\n");
        }
    }
    return joinLines(t);
}

// Replaces the hunk's range of `target` by the source side's range.
std::string moveHunk(const std::string& target, const std::string& source, const DiffHunk& hunk, bool targetIsOld) {
    const std::vector<std::string> t = splitLines(target), s = splitLines(source);
    const Side targetSide = Side::of(hunk, targetIsOld), sourceSide = Side::of(hunk, !targetIsOld);
    std::vector<std::string> result(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(targetSide.first()));
    result.insert(result.end(), s.begin() + static_cast<std::ptrdiff_t>(sourceSide.first()),
                  s.begin() + static_cast<std::ptrdiff_t>(sourceSide.first() + sourceSide.count));
    result.insert(result.end(), t.begin() + static_cast<std::ptrdiff_t>(targetSide.first() + targetSide.count), t.end());
    return joinLines(result);
}

// git's object id of a blob with these bytes (SHA-1 of "blob <size>\0" and
// the bytes), so the index can be checked from its listing alone.
std::string blobId(const std::string& content) {
    std::string message = "blob " + std::to_string(content.size()) + std::string(1, '\0') + content;
    const std::uint64_t bits = static_cast<std::uint64_t>(message.size()) * 8;
    message += static_cast<char>(0x80);
    while (message.size() % 64 != 56) message += '\0';
    for (int shift = 56; shift >= 0; shift -= 8) message += static_cast<char>((bits >> shift) & 0xff);
    std::uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    auto rotate = [](std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); };
    for (std::size_t chunk = 0; chunk < message.size(); chunk += 64) {
        std::uint32_t w[80];
        for (int i = 0; i < 16; ++i) {
            w[i] = 0;
            for (int b = 0; b < 4; ++b) w[i] = (w[i] << 8) | static_cast<unsigned char>(message[chunk + 4 * i + b]);
        }
        for (int i = 16; i < 80; ++i) w[i] = rotate(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        for (int i = 0; i < 80; ++i) {
            std::uint32_t f, k;
            if (i < 20) {
                f = (b & c) | (~b & d), k = 0x5A827999;
            } else if (i < 40) {
                f = b ^ c ^ d, k = 0x6ED9EBA1;
            } else if (i < 60) {
                f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDC;
            } else {
                f = b ^ c ^ d, k = 0xCA62C1D6;
            }
            std::uint32_t next = rotate(a, 5) + f + e + k + w[i];
            e = d, d = c, c = rotate(b, 30), b = a, a = next;
        }
        h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e;
    }
    static const char* digits = "0123456789abcdef";
    std::string id;
    for (std::uint32_t word : h) {
        for (int shift = 28; shift >= 0; shift -= 4) id += digits[(word >> shift) & 0xf];
    }
    return id;
}

struct FileModel {
    std::string path;
    Content head, index, work;

    std::optional<GitChangeType> unstagedChange() const {
        if (index && !work) return GitChangeType::deleted();
        if (!index && work) return GitChangeType::untracked();
        if (index && work && *index != *work) return GitChangeType::modified();
        return std::nullopt;
    }
    std::optional<GitChangeType> stagedChange() const {
        if (!head && index) return GitChangeType::added();
        if (head && !index) return GitChangeType::deleted();
        if (head && index && *head != *index) return GitChangeType::modified();
        return std::nullopt;
    }
    WorkingTreeFile file() const { return WorkingTreeFile(path, stagedChange(), unstagedChange()); }
};

struct ChangedLine {
    std::size_t hunk, line;
};

std::vector<ChangedLine> changedLines(const std::vector<DiffHunk>& hunks) {
    std::vector<ChangedLine> result;
    for (std::size_t h = 0; h < hunks.size(); ++h) {
        for (std::size_t l = 0; l < hunks[h].lines.size(); ++l) {
            if (hunks[h].lines[l].type != LineType::unchanged) result.push_back({h, l});
        }
    }
    return result;
}

// Bytes of a file; empty when there is none.
std::string fileBytes(const std::filesystem::path& location) {
    std::ifstream in(location, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The engine's runner, except that a diff asked again of exactly the same
// HEAD, index and working files is answered with the bytes git printed the
// first time: git diff is a function of those. Every engine operation checks
// its hunk against a fresh diff right after the caller fetched that same
// diff, and a git start costs more than the rest of the step.
class RepeatedDiffRunner final : public GitCommandable {
public:
    explicit RepeatedDiffRunner(std::filesystem::path repo)
        : repo_(std::move(repo)), runner_(std::make_shared<CommandRunner>(repo_)) {}

    using GitCommandable::run;
    CommandResult run(const GitCommand& command, const base::CancellationToken& token) override {
        if (std::string_view(command.caseName()) != "diff") return runner_->run(command, token);
        std::string state;
        for (const auto& argument : command.arguments()) state += argument + '\0';
        for (const char* name : {"HEAD", "index", "packed-refs"}) state += fileBytes(repo_ / ".git" / name) + '\0';
        state += fileBytes(repo_ / ".git" / "refs" / "heads" / "main") + '\0';
        for (const auto& entry : std::filesystem::directory_iterator(repo_)) {
            if (!entry.is_regular_file()) continue;
            state += entry.path().filename().string() + '\0' + fileBytes(entry.path()) + '\0';
        }
        {
            std::lock_guard lock(mutex_);
            if (last_ && last_->first == state) return last_->second;
        }
        CommandResult result = runner_->run(command, token);
        std::lock_guard lock(mutex_);
        last_.emplace(std::move(state), result);
        return result;
    }

private:
    std::filesystem::path repo_;
    std::shared_ptr<CommandRunner> runner_;
    std::mutex mutex_;
    std::optional<std::pair<std::string, CommandResult>> last_;
};

class Oracle {
public:
    Oracle(GitFixture& fixture, std::uint32_t seed) : fixture_(fixture), random_(seed), seed_(seed) {
        // One name is not UTF-8 either.
        for (const char* path : {"f0.txt", "f1.txt", "f\xe9.txt", "new.txt"}) files_.push_back({path, {}, {}, {}});
    }

    // Runs `steps` random steps; returns the first disagreement, if any.
    std::optional<std::string> run(int steps) {
        newHead();
        for (step_ = 0; step_ < steps; ++step_) {
            FileModel& file = files_[pick(files_.size())];
            actedOn_ = file.path;
            bool engineRan = false;
            try {
                engineRan = act(file);
            } catch (const std::exception& error) {
                return report(file, std::string("the engine threw: ") + error.what());
            }
            // Edits and commits are the test's own; only engine steps need checking.
            if (!engineRan) continue;
            ++operations_;
            if (auto problem = check()) return problem;
        }
        return std::nullopt;
    }

    int stepsRun() const { return step_; }
    int operations() const { return operations_; }

private:
    std::size_t pick(std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(random_); }
    bool chance(int percent) { return static_cast<int>(pick(100)) < percent; }

    // Short files of few distinct lines, so that equal lines meet often; some
    // lines end in CR, some files lack the final newline, some are empty.
    // Some lines are Latin-1 or mixed with UTF-8, and two of them read alike
    // once their ill-formed bytes are replaced.
    std::string randomContent() {
        static const char* vocabulary[] = {"a",         "a",         "b", "x", "a\r", "b\r", "x y", "caf\xe9",
                                           "caf\xe8", "\xc3\xa9 \xe9\r"};
        std::vector<std::string> lines(pick(6));
        for (auto& line : lines) line = vocabulary[pick(std::size(vocabulary))];
        std::string text;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            text += lines[i];
            if (i + 1 < lines.size() || chance(75)) text += "\n";
        }
        return text;
    }

    std::string mutate(const std::string& content) {
        std::vector<std::string> lines = splitLines(content);
        const std::string fresh = randomContent();
        std::string line = fresh.empty() ? "b" : withoutEnding(splitLines(fresh).front());
        switch (pick(5)) {
            case 0:
                lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(pick(lines.size() + 1)), line + "\n");
                break;
            case 1:
                if (!lines.empty()) lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(pick(lines.size())));
                break;
            case 2:
                if (!lines.empty()) {
                    std::string& target = lines[pick(lines.size())];
                    target = line + ending(target);
                }
                break;
            case 3:
                if (!lines.empty()) lines.back() = ending(lines.back()).empty() ? lines.back() + "\n" : withoutEnding(lines.back());
                break;
            default: return fresh;
        }
        return joinLines(lines);
    }

    void write(FileModel& file, const Content& content) {
        file.work = content;
        if (content) {
            fixture_.write(file.path, *content);
        } else {
            std::filesystem::remove(fixture_.repo() / file.path);
        }
    }

    // A new commit: each file present with new content or absent; the index
    // equals it and the working files start from it.
    void newHead() {
        for (auto& file : files_) {
            Content content;
            if (file.path != "new.txt" && chance(90)) content = randomContent();
            write(file, content);
        }
        fixture_.gitOK({"add", "-A"});
        fixture_.gitOK({"commit", "-q", "--allow-empty", "-m", "step " + std::to_string(step_)});
        for (auto& file : files_) {
            file.head = file.work;
            file.index = file.work;
            if (chance(70)) write(file, file.work ? Content(mutate(*file.work)) : Content(randomContent()));
        }
        lastAction_ = "new commit";
    }

    bool stagedDeletionBeside(const FileModel& file) const {
        for (const auto& other : files_) {
            if (&other != &file && other.head && !other.index) return true;
        }
        return false;
    }
    bool stagedAdditionBeside(const FileModel& file) const {
        for (const auto& other : files_) {
            if (&other != &file && !other.head && other.index) return true;
        }
        return false;
    }

    // True when the step ran an engine operation.
    bool act(FileModel& file) {
        const int roll = static_cast<int>(pick(100));
        if (roll < 30 && stageLine(file)) return true;
        if (roll < 50 && unstageLine(file)) return true;
        if (roll < 58 && stageHunk(file)) return true;
        if (roll < 66 && unstageHunk(file)) return true;
        if (roll < 72 && discardHunk(file)) return true;
        if (roll < 76 && file.unstagedChange()) {
            lastAction_ = "stageFile";
            repo_.stageFile(file.path);
            file.index = file.work;
            return true;
        }
        // git would pair a staged deletion with a staged new file as a rename
        // and unstage both; the model keeps to single files.
        if (roll < 80 && file.stagedChange() && !stagedDeletionBeside(file) && !stagedAdditionBeside(file)) {
            lastAction_ = "unstageFile";
            repo_.unstageFile(file.path);
            file.index = file.head;
            return true;
        }
        if (roll < 83 && file.unstagedChange()) {
            lastAction_ = "discardFile";
            repo_.discardFile(file.path);
            write(file, file.index);
            return true;
        }
        if (roll < 98) {
            lastAction_ = "edit";
            if (!file.work) {
                write(file, randomContent());
            } else if (chance(8)) {
                write(file, std::nullopt);
            } else {
                write(file, mutate(*file.work));
            }
            return false;
        }
        newHead();
        return false;
    }

    bool stageLine(FileModel& file) {
        if (!file.index || !file.unstagedChange()) return false;
        auto hunks = repo_.getUnstagedDiff(file.file());
        auto lines = changedLines(hunks);
        if (lines.empty()) return false;
        const ChangedLine chosen = lines[pick(lines.size())];
        const DiffHunk& hunk = hunks[chosen.hunk];
        lastAction_ = "stageLine " + std::to_string(chosen.line) + " of " + hunk.header;
        const std::string expected = moveLine(*file.index, file.work.value_or(""), hunk, chosen.line, true);
        repo_.stageLine(static_cast<std::int64_t>(chosen.line), std::nullopt, std::nullopt, hunk, file.file());
        file.index = expected;
        if (!file.work && file.index->empty()) file.index.reset();  // the deletion itself is staged
        return true;
    }

    bool unstageLine(FileModel& file) {
        if (!file.index || !file.stagedChange()) return false;
        auto hunks = repo_.getStagedDiff(file.file());
        auto lines = changedLines(hunks);
        if (lines.empty()) return false;
        const ChangedLine chosen = lines[pick(lines.size())];
        const DiffHunk& hunk = hunks[chosen.hunk];
        lastAction_ = "unstageLine " + std::to_string(chosen.line) + " of " + hunk.header;
        const std::string expected = moveLine(*file.index, file.head.value_or(""), hunk, chosen.line, false);
        repo_.unstageLine(static_cast<std::int64_t>(chosen.line), std::nullopt, std::nullopt, hunk, file.file());
        file.index = expected;
        if (!file.head && file.index->empty()) file.index.reset();  // an empty new file leaves the index
        return true;
    }

    bool stageHunk(FileModel& file) {
        if (!file.index || !file.unstagedChange()) return false;
        auto hunks = repo_.getUnstagedDiff(file.file());
        if (hunks.empty()) return false;
        const DiffHunk& hunk = hunks[pick(hunks.size())];
        lastAction_ = "stageHunk " + hunk.header;
        const std::string expected = moveHunk(*file.index, file.work.value_or(""), hunk, true);
        repo_.stageHunk(hunk, file.file());
        file.index = expected;
        if (!file.work && file.index->empty()) file.index.reset();
        return true;
    }

    bool unstageHunk(FileModel& file) {
        if (!file.index || !file.stagedChange()) return false;
        auto hunks = repo_.getStagedDiff(file.file());
        if (hunks.empty()) return false;
        const DiffHunk& hunk = hunks[pick(hunks.size())];
        lastAction_ = "unstageHunk " + hunk.header;
        const std::string expected = moveHunk(*file.index, file.head.value_or(""), hunk, false);
        repo_.unstageHunk(hunk, file.file());
        file.index = expected;
        if (!file.head && file.index->empty()) file.index.reset();
        return true;
    }

    bool discardHunk(FileModel& file) {
        if (!file.index || !file.work || *file.index == *file.work) return false;
        auto hunks = repo_.getUnstagedDiff(file.file());
        if (hunks.empty()) return false;
        const DiffHunk& hunk = hunks[pick(hunks.size())];
        lastAction_ = "discardHunk " + hunk.header;
        const std::string expected = moveHunk(*file.work, *file.index, hunk, false);
        repo_.discardHunk(hunk, file.file());
        file.work = expected;
        return true;
    }

    // Every file's index entry and working file, without starting git: the
    // blob ids read from the index file against those of the expected
    // contents. A git run per check would cost more than the step it checks.
    std::optional<std::string> check() {
        std::map<std::string, std::string> ids;
        if (auto problem = readIndexIds(fixture_.repo() / ".git" / "index", ids)) return problem;
        for (const auto& file : files_) {
            auto found = ids.find(file.path);
            const bool indexAgrees = found == ids.end() ? !file.index : file.index && blobId(*file.index) == found->second;
            const Content work = fixture_.exists(file.path) ? Content(fixture_.read(file.path)) : std::nullopt;
            if (indexAgrees && work == file.work) continue;
            auto shown = fixture_.git({"show", ":" + file.path});
            const Content index = shown.exitCode == 0 ? Content(shown.out) : std::nullopt;
            return report(file, "index " + describe(index) + ", working file " + describe(work));
        }
        return std::nullopt;
    }

    // Path to hex blob id of every entry of an index file in the version 2
    // or 3 layout (what git writes unless told otherwise): a 12-byte header,
    // then per entry 40 bytes of stat data, the 20-byte id, 16 bits of flags
    // (and 16 more when the extended bit is set in version 3), the path and
    // 1 to 8 NULs that pad the entry to a multiple of 8 bytes.
    std::optional<std::string> readIndexIds(const std::filesystem::path& location,
                                            std::map<std::string, std::string>& ids) const {
        std::ifstream in(location, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto number = [&](std::size_t at, int width) {
            std::uint32_t value = 0;
            for (int i = 0; i < width; ++i) value = (value << 8) | static_cast<unsigned char>(bytes.at(at + i));
            return value;
        };
        if (bytes.size() < 12 || bytes.compare(0, 4, "DIRC") != 0) return "step " + std::to_string(step_) + ": no index";
        const std::uint32_t version = number(4, 4), count = number(8, 4);
        if (version != 2 && version != 3) return "index version " + std::to_string(version) + " is not read here";
        static const char* digits = "0123456789abcdef";
        std::size_t at = 12;
        for (std::uint32_t entry = 0; entry < count; ++entry) {
            std::string id;
            for (int i = 0; i < 20; ++i) {
                const auto byte = static_cast<unsigned char>(bytes.at(at + 40 + i));
                id += digits[byte >> 4];
                id += digits[byte & 0xf];
            }
            const std::uint32_t flags = number(at + 60, 2);
            const std::size_t pathAt = at + 62 + ((flags & 0x4000) ? 2 : 0);
            const std::size_t pathEnd = bytes.find('\0', pathAt);
            ids[bytes.substr(pathAt, pathEnd - pathAt)] = id;
            at += (pathEnd - at + 8) & ~std::size_t{7};
        }
        return std::nullopt;
    }

    std::string report(const FileModel& file, const std::string& what) const {
        std::ostringstream out;
        out << "seed " << seed_ << ", step " << step_ << ": " << lastAction_ << " on " << actedOn_ << "\n  "
            << file.path << ": HEAD "
            << describe(file.head) << "\n  expected index " << describe(file.index) << ", working file "
            << describe(file.work) << "\n  got " << what;
        return out.str();
    }

    GitFixture& fixture_;
    std::shared_ptr<RepeatedDiffRunner> runner_ = std::make_shared<RepeatedDiffRunner>(fixture_.repo());
    GitRepository repo_{fixture_.repo(), std::make_shared<ObjectCache>(), runner_, runner_};
    std::mt19937 random_;
    std::uint32_t seed_;
    int step_ = 0;
    int operations_ = 0;
    std::string lastAction_, actedOn_;
    std::vector<FileModel> files_;
};

std::uint32_t environmentNumber(const char* name, std::uint32_t fallback) {
    const char* value = std::getenv(name);
    return value ? static_cast<std::uint32_t>(std::stoul(value)) : fallback;
}

}  // namespace

// Eight repositories, each with its own seed, worked through by two threads.
// Nearly every step starts git twice, and on a virtual machine starting a
// process barely runs in parallel: more threads only burn more CPU for the
// same wall time. Each sequence depends on its seed alone, never on how the
// threads take turns.
TEST(StagingOracleTest, RandomStepsMoveExactlyTheBytesTheModelPredicts) {
    const std::uint32_t seed = environmentNumber("NEMORA_STAGING_SEED", 20261213);
    const int steps = static_cast<int>(environmentNumber("NEMORA_STAGING_STEPS", 400));
    constexpr std::size_t sequences = 8;

    // Made here, not on the workers: a fixture sets the process environment.
    std::vector<std::unique_ptr<GitFixture>> fixtures;
    for (std::size_t i = 0; i < sequences; ++i) fixtures.push_back(std::make_unique<GitFixture>());
    std::vector<std::optional<std::string>> problems(sequences);
    std::vector<int> stepsRun(sequences), operations(sequences);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < sequences; i = next++) {
            Oracle oracle(*fixtures[i], seed + static_cast<std::uint32_t>(i));
            problems[i] = oracle.run(steps);
            stepsRun[i] = oracle.stepsRun();
            operations[i] = oracle.operations();
        }
    };
    const std::size_t workers = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 2);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < workers; ++i) threads.emplace_back(work);
    for (auto& thread : threads) thread.join();

    int total = 0, checked = 0;
    for (std::size_t i = 0; i < sequences; ++i) {
        EXPECT_FALSE(problems[i]) << *problems[i];
        total += stepsRun[i];
        checked += operations[i];
    }
    EXPECT_EQ(total, static_cast<int>(sequences) * steps);
    // Most steps are engine operations, each one checked.
    EXPECT_GT(checked, static_cast<int>(sequences) * steps / 2);
    std::cout << "seed " << seed << ": " << total << " steps, " << checked << " operations checked\n";
}

}  // namespace staging_oracle_tests
