/*
 * Checks reading a file whole and in pieces against real entries on disk. Each test builds its own
 * Entries, whose folder is deleted when the test ends. The tests expect a false result for an
 * absent path, and an exception for an entry of the wrong kind or a file over the limit.
 */
#include <base/WholeFile.h>

#include "Support/ScratchFolder.h"
#include <base/NotARegularFileError.h>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace whole_file_tests {

using base::WholeFile;
using Link = WholeFile::Link;
namespace fs = std::filesystem;

namespace {

// A file, a link to it, a folder and a named pipe, side by side.
struct Entries {
    const base::testing::ScratchFolder folder;
    // Refers into `folder`, which must stay declared above it because members are initialised in
    // declaration order.
    const fs::path& root = folder.root();
    const std::string big = std::string(200000, 'b');

    Entries() {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before a test reads it.
        std::ofstream(root / "file", std::ios::binary) << big;
        fs::create_symlink(root / "file", root / "link");
        fs::create_directories(root / "folder");
        if (::mkfifo((root / "pipe").c_str(), 0600) != 0) throw std::system_error(errno, std::generic_category());
    }
};

std::string inPieces(const fs::path& location, Link link) {
    std::string joined;
    EXPECT_TRUE(WholeFile::readInPieces(location, link, [&](std::string_view piece) {
        joined += piece;
        return true;
    }));
    return joined;
}

}  // namespace

// The reader never waits on a pipe put in a file's place, and reads through a
// link only when told to; in pieces as whole.
TEST(WholeFileTest, ReadsRegularFilesOnlyAndNeverWaits) {
    const Entries entries;
    const fs::path& root = entries.root;

    // ASSERT ends the test here on an empty result, which the next line would otherwise
    // dereference.
    ASSERT_TRUE(WholeFile::read(root / "file", Link::refuse));
    EXPECT_EQ(WholeFile::read(root / "file", Link::refuse)->bytes, entries.big);
    EXPECT_EQ(WholeFile::read(root / "link", Link::follow)->bytes, entries.big);
    EXPECT_EQ(inPieces(root / "file", Link::refuse), entries.big);
    EXPECT_EQ(inPieces(root / "link", Link::follow), entries.big);
    EXPECT_FALSE(WholeFile::read(root / "missing", Link::refuse));
    // A path below a regular file fails differently from a missing name, yet must count as absent
    // too.
    EXPECT_FALSE(WholeFile::read(root / "file" / "below", Link::refuse));
    EXPECT_FALSE(WholeFile::readInPieces(root / "missing", Link::refuse, [](std::string_view) { return true; }));
    for (const char* name : {"link", "folder", "pipe"}) {
        EXPECT_THROW(WholeFile::read(root / name, Link::refuse), base::NotARegularFileError) << name;
        EXPECT_THROW(WholeFile::readInPieces(root / name, Link::refuse, [](std::string_view) { return true; }),
                     base::NotARegularFileError)
            << name;
    }
    // Nothing opens the pipe for writing, so a plain blocking open for reading would hang here.
    EXPECT_THROW(WholeFile::read(root / "pipe", Link::follow), base::NotARegularFileError);
    try {
        WholeFile::read(root / "link", Link::refuse);
    } catch (const base::NotARegularFileError& error) {
        EXPECT_EQ(error.code(), std::errc::too_many_symbolic_link_levels) << "a refused link says so";
    }
}

TEST(WholeFileTest, AFileOverTheLimitIsNotRead) {
    const Entries entries;
    const fs::path file = entries.root / "file";
    const auto size = entries.big.size();
    // The limit is inclusive: 200000 bytes pass a limit of 200000, and a limit of 199999 throws.
    EXPECT_EQ(WholeFile::read(file, Link::refuse, size)->bytes, entries.big);
    try {
        WholeFile::read(file, Link::refuse, size - 1);
        ADD_FAILURE() << "read a file over its limit";
    } catch (const fs::filesystem_error& error) {
        EXPECT_EQ(error.code(), std::errc::file_too_large);
    }
}

TEST(WholeFileTest, PiecesStopWhenAskedTo) {
    const Entries entries;
    int pieces = 0;
    // Stopping early still returns true, so false is left to mean that there was no file.
    EXPECT_TRUE(WholeFile::readInPieces(entries.root / "file", Link::refuse, [&](std::string_view piece) {
        EXPECT_FALSE(piece.empty());
        ++pieces;
        return false;
    }));
    EXPECT_EQ(pieces, 1);
}

}  // namespace whole_file_tests
