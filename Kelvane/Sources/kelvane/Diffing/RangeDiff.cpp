/*
 * Parses two runs of commits into Patch records, pairs the records of one run with those of the
 * other, and lists pairs and leftovers as entries. SeriesReader writes each commit as one
 * normalized text, whose tail from diffOffset on is the diff. Pairing takes two passes that share
 * the `matching` fields: identical diffs first, then an assignment by cost for what is left,
 * priced with LineDifference. RangeDiff::compare runs these steps in that order and then walks
 * both runs, using dualDiff for pairs whose texts differ. Many helpers pass string views, so the
 * texts must stay put while the pairing and the differences are in use.
 */
#include <kelvane/Diffing/RangeDiff.h>

#include <kelvane/Diffing/MyersDiff.h>
#include <kelvane/GitCommand/GitError.h>

#include <algorithm>
#include <deque>
#include <initializer_list>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>

namespace kelvane {

namespace {

using Change = RangeDiffEntry::Change;

// Well above what a pair of patches needs for a minimal difference.
std::size_t budgetFor(std::size_t lines) { return 256 * lines + 1'000'000; }

// The price pairByCost puts on a cell that would split an exact match: 65536, against the line
// counts used for the other cells.
constexpr std::int64_t costMax = 1 << 16;
constexpr std::size_t contextLines = 3;

// The views point into `text`, which must outlive them. A final newline ends the last line and
// opens no further one: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

bool startsWithAny(std::string_view line, std::initializer_list<std::string_view> prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(), [&](std::string_view prefix) { return line.starts_with(prefix); });
}

// One commit of a run: its message and patch as one text, the way range-diff
// writes them, so that two commits compare by text.
struct Patch {
    std::string abbreviated;
    std::string subject;
    std::string text;
    // Where the first file title starts in `text`; npos for a commit without a file diff.
    std::size_t diffOffset = std::string::npos;
    // Counts the file titles and the lines below them, but not the blank line before each title.
    // pairByCost scales it into the price of leaving the commit unpaired.
    std::int64_t diffSize = 0;
    // Index of the partner in the other run, so the order of neither vector may change once
    // pairing has begun.
    std::optional<std::size_t> matching;
    // Set on an old commit when its pair is listed, so that the walk in compare skips it later.
    bool shown = false;

    // The view points into `text`, so it goes stale when the text grows or the Patch moves.
    std::string_view diff() const {
        return diffOffset == std::string::npos ? std::string_view() : std::string_view(text).substr(diffOffset);
    }
};

// What the header lines of one file's diff say about it.
struct FileHeader {
    std::string gitNames;  // after "diff --git "
    std::string oldName, newName, oldMode, newMode;
    bool isNew = false, isDelete = false, isRename = false;

    // Returns true when the line belongs to the header and has been taken in. False marks the
    // first line of the file's body, which readDiffLine then handles itself.
    bool read(std::string_view line) {
        auto take = [&line](std::string_view prefix, std::string& into) {
            if (!line.starts_with(prefix)) return false;
            into = std::string(line.substr(prefix.size()));
            return true;
        };
        std::string named;
        // git ends a name with a space in it with a tab on these lines.
        auto name = [&named] {
            // The tab is dropped before the comparison, and /dev/null, which stands for a missing
            // side, never becomes a name.
            if (named.ends_with('\t')) named.pop_back();
            return named != "/dev/null";
        };
        if (take("new file mode ", newMode)) return isNew = true;
        if (take("deleted file mode ", oldMode)) return isDelete = true;
        // Copies set the same flag as renames, so title() shows both as "old => new".
        if (take("rename from ", oldName) || take("copy from ", oldName)) return isRename = true;
        if (take("rename to ", newName) || take("copy to ", newName)) return isRename = true;
        if (take("old mode ", oldMode) || take("new mode ", newMode)) return true;
        if (take("--- ", named)) {
            // The name from a rename or copy line comes earlier and wins; this line only fills a
            // gap.
            if (name() && oldName.empty()) oldName = named;
            return true;
        }
        if (take("+++ ", named)) {
            if (name() && newName.empty()) newName = named;
            return true;
        }
        return startsWithAny(line, {"index ", "similarity index ", "dissimilarity index "});
    }

    // "a a" names one file twice; a name with spaces in a rename or a
    // binary file's diff is told by the lines above.
    std::string nameOnBothSides() const {
        // For "a.c a.c" the size is 7 and half is 3: the character at 3 is the space and both
        // sides read "a.c", so that is returned. Anything else comes back whole.
        const std::size_t half = gitNames.size() / 2;
        if (gitNames.size() % 2 == 1 && gitNames[half] == ' ' &&
            std::string_view(gitNames).substr(0, half) == std::string_view(gitNames).substr(half + 1)) {
            return gitNames.substr(0, half);
        }
        return gitNames;
    }

    // The section line of the file, as range-diff titles it.
    std::string title() const {
        const std::string before = oldName.empty() ? nameOnBothSides() : oldName;
        const std::string after = newName.empty() ? nameOnBothSides() : newName;
        std::string title = " ## ";
        if (isNew) title += after + " (new)";
        else if (isDelete) title += before + " (deleted)";
        else if (isRename) title += before + " => " + after;
        else title += after;
        // A new file sets only newMode and a deleted one only oldMode, so neither gets a mode
        // change; both must be known and differ.
        if (!oldMode.empty() && !newMode.empty() && oldMode != newMode) {
            title += " (mode change " + oldMode + " => " + newMode + ")";
        }
        return title + " ##";
    }

    // The name put into the hunk headers below the title. A deleted file has no new name, so its
    // old one is used.
    std::string current() const {
        if (isDelete) return oldName.empty() ? nameOnBothSides() : oldName;
        return newName.empty() ? nameOnBothSides() : newName;
    }
};

// Reads a series in which each commit is a \x01 byte, five fields each ended by a NUL (full id,
// short id, author, subject, message), and then diff lines up to the next \x01 at the start of a
// line. It keeps views into the series, and read() moves the result out, so one reader serves one
// call.
class SeriesReader {
public:
    explicit SeriesReader(std::string_view series) : rest_(series) {}

    std::vector<Patch> read() {
        while (!rest_.empty()) {
            if (rest_.front() == '\x01') {
                // The pending title must be written before startCommit adds a patch, as finishFile
                // writes to the last one.
                finishFile();
                startCommit();
                continue;
            }
            const std::size_t end = rest_.find('\n');
            const std::string_view line = rest_.substr(0, end);
            // Without the npos case, end + 1 would wrap to 0 and the last line would be read
            // forever.
            rest_ = end == std::string_view::npos ? std::string_view() : rest_.substr(end + 1);
            // A blank source line still carries its marker character, so a wholly empty line holds
            // no content.
            if (line.empty()) continue;
            if (patches_.empty()) throw GitError::historyFailed("Unreadable commit list: " + std::string(line));
            readDiffLine(line);
        }
        // A last file with header lines alone, such as a mere mode change, gets its title only
        // here.
        finishFile();
        return std::move(patches_);
    }

private:
    std::string_view field() {
        const std::size_t end = rest_.find('\0');
        if (end == std::string_view::npos) throw GitError::historyFailed("Unreadable commit list: a record is cut short");
        const std::string_view value = rest_.substr(0, end);
        rest_.remove_prefix(end + 1);
        return value;
    }

    void startCommit() {
        rest_.remove_prefix(1);
        field();  // the full id, which the comparison does not need
        Patch patch;
        patch.abbreviated = std::string(field());
        const std::string_view author = field();
        patch.subject = std::string(field());
        const std::string_view message = field();
        // diffOffset stays unset here, so author and message never take part in pairing, though
        // they do decide whether a pair is unchanged.
        patch.text = " ## Metadata ##\nAuthor: " + std::string(author) + "\n\n ## Commit message ##\n";
        std::vector<std::string_view> lines = linesOf(message);
        while (!lines.empty() && lines.back().find_first_not_of(" \t\r") == std::string_view::npos) lines.pop_back();
        for (std::string_view line : lines) {
            std::string indented = "    " + std::string(line);
            // On a blank message line find_last_not_of gives npos, and npos + 1 is 0, so the
            // indent goes too and an empty line remains.
            indented.erase(indented.find_last_not_of(" \t\r\f\v") + 1);
            patch.text += indented + "\n";
        }
        patches_.push_back(std::move(patch));
    }

    void readDiffLine(std::string_view line) {
        Patch& patch = patches_.back();
        if (line.starts_with("diff --git ")) {
            // Writes the title of the previous file if no body line followed its header.
            finishFile();
            header_ = FileHeader{std::string(line.substr(11))};
            return;
        }
        // Header lines are only collected. The first line that is not one falls through, and
        // finishFile then puts the title above it.
        if (header_ && header_->read(line)) return;
        finishFile();
        if (line.starts_with("@@ ")) {
            // The line numbers move with every rebase; the function stays.
            const std::size_t close = line.find("@@", 3);
            const std::string_view function =
                close == std::string_view::npos ? std::string_view() : line.substr(close + 2);
            // "@@ -1,4 +1,6 @@ int main()" in a.c becomes "@@ a.c: int main()"; without a function
            // only "@@" is left.
            patch.text += "@@";
            if (!function.empty() && !file_.empty()) patch.text += " " + file_ + ":";
            patch.text += std::string(function);
        } else if (line.front() == '>') {
            // The series marks added, removed and context lines with '>', '<' and '#'; they are
            // turned back into '+', '-' and a space here and below.
            patch.text += "+" + std::string(line.substr(1));
        } else if (line.front() == '<') {
            patch.text += "-" + std::string(line.substr(1));
        } else if (line.front() == '#') {
            patch.text += " " + std::string(line.substr(1));
        } else {
            // A line without a marker, such as the notice for a binary file, is kept whole as
            // context.
            patch.text += " " + std::string(line);
        }
        patch.text += "\n";
        ++patch.diffSize;
    }

    // Turns the collected header into a title line. It resets header_, so further calls do nothing
    // until the next "diff --git" line.
    void finishFile() {
        if (!header_ || patches_.empty()) return;
        Patch& patch = patches_.back();
        patch.text += "\n";
        // Set after the blank line, so diff() starts at the first title and the separator stays
        // with the message.
        if (patch.diffOffset == std::string::npos) patch.diffOffset = patch.text.size();
        patch.text += header_->title() + "\n";
        ++patch.diffSize;
        file_ = header_->current();
        header_.reset();
    }

    std::string_view rest_;
    std::vector<Patch> patches_;
    std::optional<FileHeader> header_;
    std::string file_;
};

// The shortest difference of two texts, line by line, in git's order of
// removals before insertions, cut into hunks with three lines of context.
class LineDifference {
public:
    enum class Kind { same, removed, added };
    // Both positions are kept for each step: a removed line also records how many new lines came
    // before it, and an added one how many old lines.
    struct Step {
        Kind kind;
        std::size_t oldLine;
        std::size_t newLine;
    };
    struct Hunk {
        std::size_t first;  // steps [first, end)
        std::size_t end;
    };

    // Equal lines get the same number, so the comparison works on integers. The object holds
    // views, so both texts must outlive it.
    LineDifference(std::string_view oldText, std::string_view newText)
        : old_(linesOf(oldText)), new_(linesOf(newText)) {
        std::unordered_map<std::string_view, std::uint32_t> symbols;
        auto intern = [&symbols](std::string_view line) {
            return symbols.try_emplace(line, static_cast<std::uint32_t>(symbols.size())).first->second;
        };
        std::vector<std::uint32_t> oldSymbols, newSymbols;
        for (std::string_view line : old_) oldSymbols.push_back(intern(line));
        for (std::string_view line : new_) newSymbols.push_back(intern(line));
        const MyersDiff::Result result =
            MyersDiff::compare(oldSymbols, newSymbols, budgetFor(old_.size() + new_.size()));
        std::size_t i = 0, j = 0;
        while (i < old_.size() || j < new_.size()) {
            // Removals are taken first wherever both sides change. Old "A B" against new "A C"
            // gives same (0,0), removed (1,1), added (2,1).
            if (i < old_.size() && result.removed[i]) {
                steps_.push_back({Kind::removed, i++, j});
            } else if (j < new_.size() && (result.inserted[j] || i >= old_.size())) {
                steps_.push_back({Kind::added, i, j++});
            } else {
                steps_.push_back({Kind::same, i++, j++});
            }
        }
        cutHunks();
    }

    const std::vector<Hunk>& hunks() const { return hunks_; }
    const std::vector<Step>& steps() const { return steps_; }
    std::string_view oldLine(std::size_t index) const { return old_[index]; }
    std::string_view newLine(std::size_t index) const { return new_[index]; }

    // Lines and hunk headers of the difference: how far apart two patches are.
    std::int64_t size() const {
        std::int64_t lines = 0;
        // The extra one is the hunk header. One replaced line amid long equal text costs 3 + 2 + 3
        // steps plus 1, so 9.
        for (const Hunk& hunk : hunks_) lines += static_cast<std::int64_t>(hunk.end - hunk.first) + 1;
        return lines;
    }

private:
    void cutHunks() {
        std::optional<std::size_t> lastChange;
        for (std::size_t step = 0; step < steps_.size(); ++step) {
            if (steps_[step].kind == Kind::same) continue;
            // Changes with up to six equal lines between them share a hunk, since their contexts
            // would touch or overlap. Changes at steps 10 and 17 give [7, 21); at 10 and 18 they
            // give [7, 14) and [15, 22).
            if (lastChange && step - *lastChange - 1 <= 2 * contextLines) {
                hunks_.back().end = std::min(steps_.size(), step + 1 + contextLines);
            } else {
                if (!hunks_.empty()) hunks_.back().end = std::min(hunks_.back().end, *lastChange + 1 + contextLines);
                hunks_.push_back({step >= contextLines ? step - contextLines : 0,
                                  std::min(steps_.size(), step + 1 + contextLines)});
            }
            lastChange = step;
        }
    }

    std::vector<std::string_view> old_;
    std::vector<std::string_view> new_;
    std::vector<Step> steps_;
    std::vector<Hunk> hunks_;
};

// The section a hunk of the outer difference sits in: the nearest file
// title (" ## name ##") or hunk header ("@@ name: function") above it.
std::string sectionAbove(const LineDifference& difference, std::size_t oldLine) {
    // The decrement comes before the read, so the search starts on the line above `oldLine`. With
    // nothing found up to the top, the result is empty.
    while (oldLine > 0) {
        const std::string_view line = difference.oldLine(--oldLine);
        // The 7 covers " ## " and " ##". The size test keeps the subtraction below from wrapping:
        // " ## a.c ##" has 10 characters and yields "a.c".
        if (line.size() >= 7 && line.starts_with(" ## ") && line.ends_with(" ##")) {
            return std::string(line.substr(4, line.size() - 7));
        }
        // A bare "@@" has no space after it and is passed over, so the search goes on to a header
        // or title that names something.
        const std::size_t at = line.find("@@ ");
        if (at == 0 || at == 1) return std::string(line.substr(at + 3));
    }
    return {};
}

// How the first patch became the second, each line indented by four spaces
// and marked before the patch's own marker.
std::string dualDiff(const Patch& before, const Patch& after) {
    const LineDifference difference(before.text, after.text);
    std::vector<std::string> lines;
    for (const LineDifference::Hunk& hunk : difference.hunks()) {
        // Looked up from the hunk's first step, context included, so a title inside the hunk
        // itself is not used.
        const std::string section = sectionAbove(difference, difference.steps()[hunk.first].oldLine);
        lines.push_back(section.empty() ? "    @@" : "    @@ " + section);
        for (std::size_t index = hunk.first; index < hunk.end; ++index) {
            const LineDifference::Step& step = difference.steps()[index];
            switch (step.kind) {
            // Four spaces of indent and one in the marker column. The patch's own marker follows,
            // so "    -+x" is an added line that the new commit no longer has.
            case LineDifference::Kind::same: lines.push_back("     " + std::string(difference.oldLine(step.oldLine))); break;
            case LineDifference::Kind::removed:
                lines.push_back("    -" + std::string(difference.oldLine(step.oldLine)));
                break;
            case LineDifference::Kind::added: lines.push_back("    +" + std::string(difference.newLine(step.newLine))); break;
            }
        }
    }
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty()) text += '\n';
        text += line;
    }
    return text;
}

// The cheapest pairing of rows with columns (Kuhn-Munkres with potentials).
std::vector<std::size_t> cheapestAssignment(const std::vector<std::vector<std::int64_t>>& cost) {
    const std::size_t n = cost.size();
    // A quarter of the range leaves room for the additions and subtractions below without
    // overflow.
    constexpr std::int64_t infinity = std::numeric_limits<std::int64_t>::max() / 4;
    // u and v are the row and column potentials. cost - u - v stays at zero or above for the rows
    // placed so far, and is exactly zero on the chosen cells.
    std::vector<std::int64_t> u(n + 1, 0), v(n + 1, 0);
    // Rows and columns count from 1 here. Row 0 means the column is free, and column 0 is a stand
    // that holds the row being placed. way[j] is the column the path came from.
    std::vector<std::size_t> rowOfColumn(n + 1, 0), way(n + 1, 0);
    for (std::size_t row = 1; row <= n; ++row) {
        rowOfColumn[0] = row;
        std::size_t column = 0;
        std::vector<std::int64_t> least(n + 1, infinity);
        std::vector<char> used(n + 1, false);
        // Extends the path by the nearest unvisited column each round, until it reaches a free
        // one.
        do {
            used[column] = true;
            const std::size_t currentRow = rowOfColumn[column];
            std::int64_t delta = infinity;
            std::size_t next = 0;
            for (std::size_t j = 1; j <= n; ++j) {
                if (used[j]) continue;
                const std::int64_t reduced = cost[currentRow - 1][j - 1] - u[currentRow] - v[j];
                if (reduced < least[j]) {
                    least[j] = reduced;
                    way[j] = column;
                }
                if (least[j] < delta) {
                    delta = least[j];
                    next = j;
                }
            }
            // The shift brings the reduced cost of `next` to zero and leaves the chosen cells at
            // zero, as their row and column move by opposite amounts.
            for (std::size_t j = 0; j <= n; ++j) {
                if (used[j]) {
                    u[rowOfColumn[j]] += delta;
                    v[j] -= delta;
                } else {
                    least[j] -= delta;
                }
            }
            column = next;
        } while (rowOfColumn[column] != 0);
        // Walks the path back to column 0, moving each row one column along. This frees a place
        // for the new row without unseating another.
        do {
            const std::size_t previous = way[column];
            rowOfColumn[column] = rowOfColumn[previous];
            column = previous;
        } while (column != 0);
    }
    std::vector<std::size_t> columnOfRow(n, 0);
    // After n rounds each column holds a row, so the subtraction cannot wrap.
    for (std::size_t column = 1; column <= n; ++column) columnOfRow[rowOfColumn[column] - 1] = column - 1;
    return columnOfRow;
}

void pairExactMatches(std::vector<Patch>& before, std::vector<Patch>& after) {
    // The keys are views into the old patches. Commits with the same diff queue up in order, so
    // the first old one goes to the first new one; commits without a diff share the empty key and
    // pair likewise.
    std::map<std::string_view, std::deque<std::size_t>> byDiff;
    for (std::size_t i = 0; i < before.size(); ++i) byDiff[before[i].diff()].push_back(i);
    for (std::size_t j = 0; j < after.size(); ++j) {
        auto found = byDiff.find(after[j].diff());
        if (found == byDiff.end() || found->second.empty()) continue;
        const std::size_t i = found->second.front();
        found->second.pop_front();
        before[i].matching = j;
        after[j].matching = i;
    }
}

void pairByCost(std::vector<Patch>& before, std::vector<Patch>& after, std::int64_t creationFactor) {
    const std::size_t a = before.size(), b = after.size(), n = a + b;
    if (n == 0) return;
    // The a old commits are rows and the b new ones columns. The a extra columns mean "dropped"
    // and the b extra rows "added", so any number of commits can stay single. Cells where extra
    // meets extra stay 0.
    std::vector<std::vector<std::int64_t>> cost(n, std::vector<std::int64_t>(n, 0));
    for (std::size_t i = 0; i < a; ++i) {
        for (std::size_t j = 0; j < b; ++j) {
            if (before[i].matching == j) cost[i][j] = 0;
            else if (!before[i].matching && !after[j].matching)
                cost[i][j] = LineDifference(before[i].diff(), after[j].diff()).size();
            else cost[i][j] = costMax;
        }
        // Two patches of 10 counted lines at factor 60 cost 6 to drop and 6 to add, so pairing
        // them is cheaper when their difference costs less than 12.
        const std::int64_t dropped = before[i].matching ? costMax : before[i].diffSize * creationFactor / 100;
        for (std::size_t j = b; j < n; ++j) cost[i][j] = dropped;
    }
    for (std::size_t j = 0; j < b; ++j) {
        const std::int64_t added = after[j].matching ? costMax : after[j].diffSize * creationFactor / 100;
        for (std::size_t i = a; i < n; ++i) cost[i][j] = added;
    }
    const std::vector<std::size_t> assigned = cheapestAssignment(cost);
    for (std::size_t i = 0; i < a; ++i) {
        // A column from b on is one of the extras, which leaves the old commit without a partner.
        if (assigned[i] < b) {
            before[i].matching = assigned[i];
            after[assigned[i]].matching = i;
        }
    }
}

}  // namespace

std::vector<RangeDiffEntry> RangeDiff::compare(std::string_view oldSeries, std::string_view newSeries,
                                               std::int64_t creationFactor, bool includePatches) {
    std::vector<Patch> before = SeriesReader(oldSeries).read();
    std::vector<Patch> after = SeriesReader(newSeries).read();
    // Exact matches go first: pairByCost then computes no difference for a commit that already has
    // a partner.
    pairExactMatches(before, after);
    pairByCost(before, after, creationFactor);

    std::vector<RangeDiffEntry> entries;
    std::size_t i = 0, j = 0;
    while (i < before.size() || j < after.size()) {
        while (i < before.size() && before[i].shown) ++i;
        // An old commit without a partner is listed as soon as those before it have been shown.
        // One whose partner is still to come holds `i` here while the new run moves on.
        if (i < before.size() && !before[i].matching) {
            entries.push_back({Change::removed, before[i].abbreviated, std::nullopt, before[i].subject, {}});
            ++i;
            continue;
        }
        while (j < after.size() && !after[j].matching) {
            entries.push_back({Change::added, std::nullopt, after[j].abbreviated, after[j].subject, {}});
            ++j;
        }
        // The old partner may lie well ahead of `i`. For old "A B" and new "B A", B is listed
        // first and marked, then A, and `i` then skips both. While a paired old commit is unshown,
        // its partner is still ahead of `j`, so the loop moves on.
        if (j < after.size()) {
            Patch& old = before[*after[j].matching];
            // Compares the full texts, so a pair with equal diffs but another message or author
            // counts as modified.
            const bool same = old.text == after[j].text;
            // A pair is titled by its old commit, as git titles it.
            entries.push_back({same ? Change::unchanged : Change::modified, old.abbreviated, after[j].abbreviated,
                               old.subject, includePatches && !same ? dualDiff(old, after[j]) : std::string()});
            old.shown = true;
            ++j;
        }
    }
    return entries;
}

}  // namespace kelvane
