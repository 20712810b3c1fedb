#pragma once

#include "RefReader/RefsByCommit.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kelvane {

// Reads "show-ref --dereference" output into the refs RefReader::getRefs
// returns. The output may come in pieces cut anywhere, so the parse can run
// while git still writes; any cut gives the refs the whole output gives.
//
// A long listing is grouped on a second thread: the parse makes each ref's
// strings while the grouping makes the per-commit lists, so the two halves of
// the allocations (and the first touches of their pages) overlap.
class RefListingParser {
public:
    RefListingParser() = default;
    ~RefListingParser();
    RefListingParser(const RefListingParser&) = delete;
    RefListingParser& operator=(const RefListingParser&) = delete;

    void feed(std::string_view text);
    RefsByCommit finish();

private:
    struct Item {
        std::string commit;
        GitRef ref;
    };
    // Where an annotated tag peels to: its name, then the id, in `peeledText_`.
    struct Peeled {
        std::size_t nameOffset, nameLength, idLength;
    };

    // Parses the final lines at the start of `text`; returns the bytes used.
    std::size_t consume(std::string_view text);
    void parseLines(std::string_view text);
    // Hands the parsed refs on to the grouping, in order.
    void flush();
    void group();
    void stopGrouping(bool discard);

    RefsByCommit refs_;
    std::string pending_;
    bool started_ = false;
    std::vector<Item> batch_;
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

    std::thread grouping_;
    bool groupHere_ = false;
    std::mutex mutex_;
    std::condition_variable handed_;
    std::deque<std::vector<Item>> queue_;
    bool closed_ = false;
    std::exception_ptr failure_;
};

}  // namespace kelvane
