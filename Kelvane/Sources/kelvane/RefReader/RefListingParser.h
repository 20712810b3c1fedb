#pragma once

#include <kelvane/GitCommand/OutputRoom.h>
#include <kelvane/RefReader/RefsByCommit.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane {

// Reads "show-ref --dereference" output into the refs RefReader::getRefs
// returns. The output may come in pieces cut anywhere, so the parse can run
// while git still writes; any cut gives the refs the whole output gives.
//
// Branches are grouped as they are read, on the reading thread: grouping on
// a second thread cost more processor time (wake-ups, a malloc arena of its
// own, frees across arenas) than it saved in a listing's time.
//
// The output comes either through `feed` or, read into the refs' own
// listing or kept where git wrote it, through the room the parser gives
// (never both): names and ids are then kept where git's output lies.
class RefListingParser final : public OutputRoom {
public:
    RefListingParser() = default;
    RefListingParser(const RefListingParser&) = delete;
    RefListingParser& operator=(const RefListingParser&) = delete;

    void feed(std::string_view text);
    std::span<char> room(std::size_t wanted) override { return refs_.listingRoom(wanted); }
    void filled(std::size_t count) override;
    // The listing stays where git wrote it: no copy, and no fresh pages.
    bool keepsInPlace() const override { return true; }
    bool keep(std::string_view bytes, const std::shared_ptr<const FileMapping>& mapping) override;
    RefsByCommit finish();

private:
    // Where an annotated tag peels to: its name, then the id, in `peeledText_`.
    struct Peeled {
        std::size_t nameOffset, nameLength, idLength;
    };
    // One "<id> <name>" line, and the hash of its id as RefsByCommit takes it.
    struct RefLine {
        std::string_view id, name;
        std::uint32_t hash = 0;
    };
    // Tags come after all branches, by name. git lists them so, each followed
    // by the line it peels to: while the listing keeps that order, each tag
    // goes into `refs_` once the next line shows where it points, so nothing
    // is left to sort or look up once git has ended. Any other order sends
    // them back to `tags_`, to be placed at the end.
    enum class TagOrder : std::uint8_t { noneYet, inOrder, unordered };

    // Parses the final lines at the start of `text`; returns the bytes used.
    std::size_t consume(std::string_view text);
    void parseLines(std::string_view text);
    void take(const RefLine& line);
    void placePendingTag();
    void leaveTagOrder();
    void holdTag(GitRef ref);
    void notePeeled(std::string_view name, std::string_view id);

    RefsByCommit refs_;
    std::string pending_;
    // How much of the listing read into the room is parsed.
    std::size_t listingParsed_ = 0;
    bool started_ = false;

    TagOrder tagOrder_ = TagOrder::noneYet;
    // Entries before this one were made by branches (while in order).
    std::size_t firstTagEntry_ = 0;
    // A text held past its line: where it lies in the listing read into
    // the room, which may move as it grows, or else a copy.
    struct HeldText {
        std::string copy;
        std::size_t at = std::string_view::npos;
        std::size_t length = 0;
    };
    void hold(HeldText& held, std::string_view text);
    std::string_view heldText(const HeldText& held) const;

    // The last tag read in order, waiting for its peeled line.
    bool hasPendingTag_ = false;
    std::uint32_t pendingTagHash_ = 0;
    HeldText pendingTagName_, pendingTagId_;

    // Out of order, tags wait for the end.
    std::deque<GitRef> tags_;
    std::string peeledText_;
    std::vector<Peeled> peeled_;
};

}  // namespace kelvane
