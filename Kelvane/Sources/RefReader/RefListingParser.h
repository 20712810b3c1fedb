#pragma once

#include "RefReader/RefsByCommit.h"

#include <cstddef>
#include <cstdint>
#include <deque>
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
class RefListingParser {
public:
    RefListingParser() = default;
    RefListingParser(const RefListingParser&) = delete;
    RefListingParser& operator=(const RefListingParser&) = delete;

    void feed(std::string_view text);
    RefsByCommit finish();

private:
    // Where an annotated tag peels to: its name, then the id, in `peeledText_`.
    struct Peeled {
        std::size_t nameOffset, nameLength, idLength;
    };

    // Parses the final lines at the start of `text`; returns the bytes used.
    std::size_t consume(std::string_view text);
    void parseLines(std::string_view text);

    RefsByCommit refs_;
    std::string pending_;
    bool started_ = false;
    // Tags wait for the end: they go after all branches, by name. Each is
    // kept with the one-ref list it will most likely take, so that little
    // is left to allocate once git has finished.
    struct Tag {
        std::string commit;
        std::vector<GitRef> refs;
    };
    std::deque<Tag> tags_;
    std::string peeledText_;
    std::vector<Peeled> peeled_;
};

}  // namespace kelvane
