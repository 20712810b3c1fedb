#pragma once

#include <kelvane/Diffing/DiffHunk.h>
#include <kelvane/Diffing/Segment.h>
#include <kelvane/Extensions/FileMapping.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvane {

// Turns unified diff text (git diff, git show) into hunks, and marks inside
// each removed line directly followed by an added line the tokens that
// changed. Holds no state: safe to use from any thread at once.
//
// A hunk holds exactly the body lines its header announces: the header's
// counts decide where it ends, so removed lines reading "-- x" or added lines
// reading "++ x" stay in it, and text git prints between file sections (the
// commit message of "show -m") stays out. Headers whose counts cannot be read
// fall back to ending at the next hunk header.
class GitDiffParser {
public:
    // The hunks of the diff in order, word highlights included: those of a
    // big diff are worked out when a line of theirs is first read, the same
    // whenever that is. Never fails: text that is not a diff gives no hunks. The diff is git's bytes: a line
    // that is not well-formed UTF-8 reads with each ill-formed sequence
    // replaced by U+FFFD, and its hunk keeps the bytes (DiffHunk::lineBytes).
    std::vector<DiffHunk> parse(std::string_view diff) const;

    // Reads a diff handed over in pieces while git still writes it, so that
    // its lines are read by the time the last piece comes. Pieces are raw
    // bytes cut anywhere, read as `parse` reads them. `finish` then gives
    // what `parse` gives for the whole text.
    class Incremental {
    public:
        // Called with each line as read, without its line feed.
        using LineObserver = std::function<void(std::string_view line)>;
        explicit Incremental(LineObserver onLine = nullptr);
        ~Incremental();
        Incremental(const Incremental&) = delete;
        Incremental& operator=(const Incremental&) = delete;

        // Keeps a second set of the hunks as they are read, for a cache that
        // holds what `finish` returns; before the first piece.
        void keepCopy();
        void add(std::string_view piece);
        // A piece inside `mapping`, which holds the text after the call: the
        // lines keep their texts where they lie there instead of a copy.
        // Pieces of one mapping come in the order they lie in it.
        void add(std::string_view piece, const std::shared_ptr<const FileMapping>& mapping);
        // The bytes added so far.
        std::size_t bytes() const;
        // The hunks of everything added; once, after the last piece.
        std::vector<DiffHunk> finish();

        // A second set of the hunks `finish` gave, sharing their texts, and the
        // code points of all its line texts (codePointCount of each). Empty
        // unless `keepCopy` came first, and where this parse could not keep
        // the copy alongside: the caller then copies the hunks itself.
        struct Copy {
            std::vector<DiffHunk> hunks;
            std::size_t lineCodePoints = 0;
        };
        std::optional<Copy> takeCopy();

    private:
        struct State;
        std::unique_ptr<State> state_;
    };

    // The hunk header without git's context hint, plus one space:
    // "@@ -10,7 +10,8 @@ load()" gives "@@ -10,7 +10,8 @@ ".
    static std::string stripContextHint(std::string_view headerLine);

    // Pairs each removed line directly followed by an added line and gives
    // both their word segments; a pair with byte-identical texts in a hunk
    // without a no-newline marker becomes one unchanged line.
    static DiffHunk enhanceWithWordDiff(DiffHunk hunk);

    // The segments of both sides of a removed/added pair: leading white space
    // (never highlighted), then one segment per token, highlighted when a
    // shortest token edit script removes (old side) or inserts (new side) it.
    static std::pair<std::vector<Segment>, std::vector<Segment>> wordDiff(std::string_view oldText,
                                                                           std::string_view newText);

    // Works out, on a few threads, the word highlights of `hunks` that wait
    // to be read, so that drawing them all costs no more than reading them.
    static void workOutHighlights(const std::vector<DiffHunk>& hunks);

    // The word tokens of a text; see WordTokenizer.
    static std::vector<std::string> tokenize(std::string_view text);
};

}  // namespace kelvane
