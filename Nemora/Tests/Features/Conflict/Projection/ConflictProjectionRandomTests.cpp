// Random small conflicted files and random clicks. After every click the
// patched projection must equal a fresh build, its row changes must agree
// with the row counts, and each pane's layout must cover its rows without
// overlap. Seeded, so a failure names the seed, file and step that reproduce
// it; NEMORA_CONFLICT_SEED and NEMORA_CONFLICT_FILES change both for longer
// local runs.
#include "Features/Conflict/Projection/ConflictProjection.h"

#include "Core/Domain/Conflict/ConflictParser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace conflict_projection_random_tests {

using namespace nemora;

namespace {

// An unset variable gives the fallback. Text that is not a number makes std::stoul throw, so a
// mistyped value fails the test instead of quietly running with the fallback.
std::uint32_t environmentNumber(const char* name, std::uint32_t fallback) {
    const char* value = std::getenv(name);
    return value ? static_cast<std::uint32_t>(std::stoul(value)) : fallback;
}

// The three texts the parser takes. The working text holds both sides of each block, while ours
// and theirs may lack a line that the working text has; see file().
struct RandomFile {
    std::string working, ours, theirs;
};

// One engine feeds both the files and the clicks, so the order of the draws is part of what a seed
// means. Adding, removing or moving a single draw changes the files and clicks after it. The
// standard leaves the algorithm of uniform_int_distribution open, so a seed is repeatable with the
// same standard library only.
class Generator {
public:
    explicit Generator(std::uint32_t seed) : random_(seed) {}

    // The bound is exclusive and must be at least 1, because the distribution needs a range that
    // is not reversed. below(3) gives 0, 1 or 2.
    int below(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random_); }
    bool chance(int percent) { return below(100) < percent; }

    // Few distinct texts, so blocks and context repeat and placing them has
    // real choices to make.
    std::string line() {
        static const char* const texts[] = {"a", "b", "}", "", "c d", "  x"};
        return texts[below(6)];
    }
    // Gives zero to `most` lines. The empty result matters: it produces sides without lines and
    // blocks that touch each other.
    std::vector<std::string> lines(int most) {
        std::vector<std::string> result(static_cast<std::size_t>(below(most + 1)));
        for (auto& text : result) text = line();
        return result;
    }

    // Builds three line lists in step. Plain lines go to all three, the lines of a side go to the
    // working list and to that side's version, and markers and base lines go to the working list
    // alone.
    RandomFile file() {
        std::vector<std::string> working, ours, theirs;
        auto plain = [&](int most) {
            for (const auto& text : lines(most)) {
                working.push_back(text);
                ours.push_back(text);
                theirs.push_back(text);
            }
        };
        static const char* const labels[] = {"", "HEAD", "feature/x"};
        const int blocks = 1 + below(4);
        for (int block = 0; block < blocks; ++block) {
            plain(3);
            // The two declarators are evaluated in order, so the ours lines are drawn first. As
            // arguments of one call their order would be open, and a seed would no longer name one
            // file.
            const auto oursLines = lines(3), theirsLines = lines(3);
            working.push_back(label("<<<<<<<", labels[below(3)]));
            working.insert(working.end(), oursLines.begin(), oursLines.end());
            if (chance(50)) {
                working.push_back(label("|||||||", labels[below(3)]));
                for (const auto& text : lines(2)) working.push_back(text);
            }
            working.push_back("=======");
            working.insert(working.end(), theirsLines.begin(), theirsLines.end());
            working.push_back(label(">>>>>>>", labels[below(3)]));
            ours.insert(ours.end(), oursLines.begin(), oursLines.end());
            theirs.insert(theirs.end(), theirsLines.begin(), theirsLines.end());
        }
        plain(3);
        // Sometimes a version lacks a line, so a section may not be found.
        for (auto* version : {&ours, &theirs}) {
            // The emptiness test must come first, since below(0) has no valid range. The working
            // text keeps the erased line, which may be a context line as well as a line of a
            // section.
            if (!version->empty() && chance(20)) version->erase(version->begin() + below(static_cast<int>(version->size())));
        }
        // One ending serves all three texts, so a file never mixes line feeds with carriage return
        // pairs.
        const std::string ending = chance(25) ? "\r\n" : "\n";
        const bool finalEnding = chance(50);
        return {joined(working, ending, finalEnding), joined(ours, ending, finalEnding), joined(theirs, ending, finalEnding)};
    }

private:
    static std::string label(const char* marker, const char* text) {
        // An empty label leaves the bare marker, without a trailing space.
        return *text ? std::string(marker) + " " + text : std::string(marker);
    }
    // Endings go between the lines, and `finalEnding` adds one more: "a" and "b" give "a\nb" or
    // "a\nb\n". An empty list with a final ending gives a lone ending, the same text as a single
    // empty line.
    static std::string joined(const std::vector<std::string>& lines, const std::string& ending, bool finalEnding) {
        std::string text;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i > 0) text += ending;
            text += lines[i];
        }
        return finalEnding ? text + ending : text;
    }

    std::mt19937 random_;
};

// A pane's layout covers its rows from the first to the last, in order,
// without overlap, and never puts two gaps (or an empty gap) side by side.
std::optional<std::string> layoutProblem(const PaneProjection& pane) {
    // The row at which the next segment has to start. For three rows, a gap {0, 1}, a hunk {1, 1}
    // and a gap {1, 3} pass.
    int position = 0;
    bool lastWasGap = false;
    for (const auto& segment : pane.hunkSegments()) {
        if (segment.rowRange.lowerBound != position || segment.rowRange.upperBound < position) {
            return "segments do not follow each other at row " + std::to_string(position);
        }
        // A hunk without rows in the pane may have an empty segment, so emptiness is refused for
        // gaps only.
        if (!segment.hunkID) {
            if (segment.rowRange.isEmpty()) return "an empty gap at row " + std::to_string(position);
            if (lastWasGap) return "two gaps in a row at row " + std::to_string(position);
        }
        lastWasGap = !segment.hunkID;
        position = segment.rowRange.upperBound;
    }
    // Also covers a pane without segments: the position is still 0, so it passes only if there are
    // no rows.
    if (position != static_cast<int>(pane.rows.size())) return "segments end at row " + std::to_string(position);
    return std::nullopt;
}

// Returns the first disagreement found, or nothing. Rows and hunk ranges are compared with the
// fresh build, but the row change is checked against the state before the click, because a fresh
// build carries none.
std::optional<std::string> updateProblem(const ConflictProjection& before, const ConflictProjection& updated,
                                         const ConflictProjection& fresh, int hunkID) {
    for (ConflictPane paneName : allConflictPanes) {
        const std::string name = paneName == ConflictPane::ours     ? "ours"
                                 : paneName == ConflictPane::theirs ? "theirs"
                                                                    : "output";
        const auto& pane = updated.panes[paneName];
        if (pane.rows != fresh.panes[paneName].rows) return name + ": rows differ from a fresh build";
        if (!(pane.hunkRanges == fresh.panes[paneName].hunkRanges)) return name + ": hunk ranges differ";
        const auto& old = before.panes[paneName];
        // Null when the pane lacks the hunk. It is dereferenced only where the old pane had the
        // hunk, which relies on a click never removing a hunk from a pane's ranges, only resizing
        // it.
        const IndexRange* range = pane.hunkRanges.find(hunkID);
        if (old.hunkRanges.contains(hunkID)) {
            const int delta = static_cast<int>(pane.rows.size()) - static_cast<int>(old.rows.size());
            if (pane.rowChange != PaneRowChange{*range, delta}) return name + ": the row change does not match";
            // The delta was measured on the whole pane. Finding the same growth in this hunk shows
            // that no other rows were added or lost.
            if (range->count() != old.hunkRanges.find(hunkID)->count() + delta) {
                return name + ": the hunk's row count does not match the delta";
            }
        } else if (pane.rowChange != old.rowChange) {
            return name + ": a hunk the pane lacks changed the row change";
        }
        if (auto problem = layoutProblem(pane)) return name + ": " + *problem;
    }
    return std::nullopt;
}

}  // namespace

// One selection and one projection live through all steps of a file, so each patch works on the
// result of earlier patches and an error that builds up slowly still shows.
TEST(ConflictProjectionRandomTest, PatchedPanesEqualAFreshBuildAfterEveryClick) {
    const std::uint32_t seed = environmentNumber("NEMORA_CONFLICT_SEED", 20261214);
    const int files = static_cast<int>(environmentNumber("NEMORA_CONFLICT_FILES", 600));
    constexpr int steps = 40;
    Generator random(seed);
    int clicks = 0;

    for (int fileIndex = 0; fileIndex < files; ++fileIndex) {
        const RandomFile file = random.file();
        // Step 0 stands for the checks before the first click. The streamed message is evaluated
        // only when an assertion fails, so passing steps do not pay for building this text.
        const auto where = [&](int step) {
            std::ostringstream text;
            text << "seed " << seed << ", file " << fileIndex << ", step " << step << "\nworking:\n"
                 << file.working << "\nours:\n" << file.ours << "\ntheirs:\n" << file.theirs;
            return text.str();
        };
        const auto parsed = ConflictParser::parseText(file.working, file.ours, file.theirs);
        ASSERT_NE(parsed.document(), nullptr) << where(0);
        const ParsedConflictDocument& document = *parsed.document();
        // The draw of a hunk below needs at least one; file() writes one to four blocks.
        const int hunks = static_cast<int>(document.hunks.size());

        // Every hunk written back with its markers gives the file back.
        const auto unresolved = document.render([](const ConflictHunk&) { return HunkRendering::unresolved(); });
        ASSERT_EQ(unresolved.content, file.working) << where(0);

        ConflictSelection selection(document);
        ConflictProjection projection(document, selection);
        for (int step = 1; step <= steps; ++step) {
            const ConflictSide side = random.chance(50) ? ConflictSide::ours : ConflictSide::theirs;
            // One draw picks the action: 0 to 4 change the whole file, 5 to 14 apply a suggestion,
            // 15 to 29 toggle a side, 30 to 41 toggle the empty choice and 42 to 99 toggle a line.
            const int roll = random.below(100);
            if (roll < 5) {
                // A change of the whole file is followed by a full build.
                selection.setAll(side, random.chance(70), document);
                projection = ConflictProjection(document, selection);
                continue;
            }
            // Now and then a hunk the document lacks.
            const int hunkID = random.chance(4) ? (random.chance(50) ? hunks : -1) : random.below(hunks);
            if (roll < 15) {
                selection.applySuggestion(random.lines(2), hunkID);
            } else if (roll < 30) {
                selection.apply(ConflictToggleAction::all(hunkID, side), document);
            } else if (roll < 42) {
                // The hunk is picked without looking at its lines, so this also reaches sides that
                // are not empty.
                selection.apply(ConflictToggleAction::empty(hunkID, side), document);
            } else {
                const ConflictHunk* hunk = document.hunkByID.find(hunkID);
                // One past the side's lines now and then, like a stale click.
                const int count = hunk ? static_cast<int>(hunk->lineTexts(side).size()) : 1;
                // With three lines this draws 0 to 3, where 3 is past the end. A side without
                // lines always gets index 0, which is past its end too.
                selection.apply(ConflictToggleAction::line(hunkID, random.below(count + 1), side), document);
            }
            // update() changes the projection in place, so the old state has to be copied first.
            const ConflictProjection before = projection;
            projection.update(hunkID, document, selection);
            const ConflictProjection fresh(document, selection);
            ++clicks;
            if (auto problem = updateProblem(before, projection, fresh, hunkID)) {
                FAIL() << *problem << " (hunk " << hunkID << ")\n" << where(step);
            }
            const auto rendered = selection.resolvedContent(document);
            ASSERT_EQ(rendered.allResolved, selection.canSave(document)) << where(step);
        }
    }
    // About 5 of 100 steps change the whole file and are not counted. With 600 files that leaves
    // some 22800 of 24000 steps, and the bound of 21600 catches a loop that skips too much.
    EXPECT_GT(clicks, files * steps * 9 / 10);
}

}  // namespace conflict_projection_random_tests
