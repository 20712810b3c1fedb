#pragma once

#include <kelvane/Diffing/DiffHunk.h>
#include <kelvane/Diffing/GitDiffParser.h>
#include <kelvane/GitIndexReader/IndexFileIdentity.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane {

// The last diffs read for a few paths, each with the state of the files it
// was read from. Checking that a hunk is still current before staging it
// would otherwise ask git for the very diff the hunk was taken from, and in
// a big repository that costs nearly as much as the staging itself.
//
// A state is what git's diff of the path depends on, read without starting
// git: the path's index entries, plus the working file's status for the
// unstaged side or the commit HEAD names for the staged side. Contents are
// compared exactly; the working file is known by its status, which every
// write changes, so a diff is only remembered when the file was last
// written well before the read began.
class DiffMemo {
public:
    struct Diff {
        std::shared_ptr<const std::vector<DiffHunk>> hunks;
        bool newFile = false;   // git announced a new file
        bool deletion = false;  // git announced a deleted file

        // What git's diff of one file announces, without its hunks.
        static Diff announcedIn(std::string_view text);
        // The same, read one line (without its line feed) at a time.
        void readAnnouncement(std::string_view line);
        // git's diff of one file, parsed.
        static Diff read(const GitDiffParser& parser, std::string_view text);
    };
    using Clock = std::chrono::system_clock;
    // The time a diff read starts at; tests move it on instead of waiting.
    using Now = std::function<Clock::time_point()>;

    explicit DiffMemo(std::filesystem::path workTree, Now now = Clock::now);
    DiffMemo(std::filesystem::path workTree, std::filesystem::path gitDirectory, Now now = Clock::now);

    Clock::time_point now() const { return now_(); }

    // The state the path's diff depends on now; none when it cannot be read
    // cheaply, or when the working file changed so recently (after
    // `writtenBefore`) that its status could hide a further write.
    std::optional<std::string> stateOf(const std::string& path, bool staged,
                                       std::optional<Clock::time_point> writtenBefore = std::nullopt) const;

    // A state with the index file's identity in place of the path's entries:
    // a few status calls, cheap enough to take before every diff, also those
    // too big to keep, whose entries are then never looked up.
    struct Outline {
        IndexFileIdentity index;
        std::string rest;
        friend bool operator==(const Outline&, const Outline&) = default;
    };
    std::optional<Outline> outlineOf(const std::string& path, bool staged,
                                     std::optional<Clock::time_point> writtenBefore = std::nullopt) const;
    // The full state now, when nothing in `before` has changed since: the
    // entries then come from the very index file the outline saw.
    std::optional<std::string> stateSince(const std::string& path, bool staged, const Outline& before) const;

    // Reads the path's index entries into the memory of the last read, for
    // a state taken soon after: a diff's run reads them meanwhile. The state
    // still checks that the index file is the one they were read from.
    void readEntriesAhead(const std::string& path) const { indexEntriesOf(path); }

    // Keeps `diff` as read in `state`; the oldest entries make room.
    void remember(const std::string& path, bool staged, std::string state, Diff diff);
    // The diff remembered for the path in exactly this state.
    std::optional<Diff> find(const std::string& path, bool staged, const std::string& state) const;

    // Reads a working file may have changed within, at a file system's
    // coarsest time steps.
    static constexpr std::chrono::seconds racyWindow{2};
    static constexpr std::size_t maxEntries = 16;
    static constexpr std::int64_t maxBytes = 64'000'000;
    // Bigger diffs are not worth their copy: the run they save is a small
    // part of what reading them costs.
    static constexpr std::size_t maxTextBytes = 1'000'000;

private:
    struct Entry {
        std::string path;
        bool staged = false;
        std::string state;
        Diff diff;
        std::int64_t bytes = 0;
    };

    // The path's index entries; the last answer is kept for as long as the
    // index file is the same version. An index this reader cannot follow
    // gives no answer for any path, so that one is not read again either.
    struct IndexRead {
        IndexFileIdentity identity;
        std::string path;
        std::optional<std::string> entries;
    };
    // The path's entries with the identity of the index file they were read
    // from; none when there is no index or it changed during the read.
    std::optional<IndexRead> indexEntriesOf(const std::string& path) const;
    // What the state holds besides the index entries.
    std::optional<std::string> restOf(const std::string& path, bool staged,
                                      std::optional<Clock::time_point> writtenBefore) const;

    std::filesystem::path workTree_;
    Now now_;
    std::filesystem::path gitDirectory_;
    mutable std::mutex indexMutex_;
    mutable std::optional<IndexRead> lastIndexRead_;
    mutable std::mutex mutex_;
    std::deque<Entry> entries_;  // oldest first
    std::int64_t bytes_ = 0;
};

}  // namespace kelvane
