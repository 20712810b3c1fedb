/*
 * Runs the atomic writers on real files in scratch folders and compares contents, modes, owners
 * and link status afterwards. Temporary files are made beside their target, so counting the
 * folder's entries shows whether one was left behind. The failure tests rely on that count too,
 * since a write can fail after its temporary file is complete.
 */
#include <base/AtomicWrite.h>

#include "Support/ScratchFolder.h"
#include <base/FileChangedError.h>
#include <base/WholeFile.h>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace atomic_write_tests {

using base::writeFileAtomically;
namespace fs = std::filesystem;

namespace {

// Follows links and gives an empty string for a missing file, so a caller that must tell these
// cases apart needs a check of its own.
std::string readFile(const fs::path& path) {
    const auto contents = base::WholeFile::read(path, base::WholeFile::Link::follow);
    return contents ? contents->bytes : std::string();
}

// This is 0750. A new file starts from 0666 less the umask, which has no execute bits, so finding
// this mode after a write shows it was carried over.
constexpr fs::perms executable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec;

}  // namespace

TEST(AtomicWriteTest, ReplacesTheBytesAndKeepsTheModeUnlessOneIsGiven) {
    const base::testing::ScratchFolder folder;
    const fs::path& root = folder.root();
    const fs::path script = root / "run.sh";
    std::ofstream(script) << "old\n";
    fs::permissions(script, executable);

    // The length is passed because the zero byte would otherwise end the string after "new".
    const std::string bytes("new\x00\xff", 5);
    writeFileAtomically(script, bytes);
    EXPECT_EQ(readFile(script), bytes);
    EXPECT_EQ(fs::status(script).permissions(), executable);

    writeFileAtomically(script, "plain", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(script).permissions(), fs::perms::owner_read | fs::perms::owner_write);

    writeFileAtomically(root / "fresh.txt", "");
    EXPECT_EQ(readFile(root / "fresh.txt"), "");
    // Only run.sh and fresh.txt remain; this also proves that fresh.txt exists, which an empty
    // read does not.
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 2);
}

// The file beside is named after the file, but never longer than a name may be.
TEST(AtomicWriteTest, AFileWithTheLongestNameAFolderAllowsIsWritten) {
    const base::testing::ScratchFolder folder;
    const fs::path& root = folder.root();
    // The two dots, 8 random characters and ".tmp" take 14 bytes, so this stem is cut to 241 and
    // the temporary name is again 255 long.
    const fs::path longest = root / std::string(255, 'n');
    std::ofstream(longest) << "old\n";
    writeFileAtomically(longest, "new\n");
    EXPECT_EQ(readFile(longest), "new\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 1);
}

TEST(AtomicWriteTest, ALinkIsReplacedNeverFollowed) {
    const base::testing::ScratchFolder folder;
    const fs::path& root = folder.root();
    std::ofstream(root / "elsewhere.txt") << "keep me\n";
    fs::create_symlink(root / "elsewhere.txt", root / "link");
    writeFileAtomically(root / "link", "mine\n");
    // Checked on the path itself, because readFile would also return "mine" had the write gone
    // through the link.
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(root / "link")));
    EXPECT_EQ(readFile(root / "link"), "mine\n");
    EXPECT_EQ(readFile(root / "elsewhere.txt"), "keep me\n");
}

// A link put in place replaces a file or a link at the path, follows
// neither, and leaves nothing else in the folder, whatever the name's length.
TEST(AtomicWriteTest, ALinkTakesThePlaceOfWhatIsThereWithoutFollowingIt) {
    const base::testing::ScratchFolder folder;
    const fs::path& root = folder.root();
    std::ofstream(root / "elsewhere.txt") << "keep me\n";
    fs::create_symlink(root / "elsewhere.txt", root / "link");
    std::ofstream(root / std::string(255, 'n')) << "old\n";
    // The three names cover a link, a regular file and a path where nothing exists yet.
    for (const std::string& name : {std::string("link"), std::string(255, 'n'), std::string("new")}) {
        SCOPED_TRACE(name.size());
        base::linkAtomically(root / name, "../target");
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(root / name)));
        // The target is stored as text and need not exist, so the link is read rather than
        // followed.
        EXPECT_EQ(fs::read_symlink(root / name), "../target");
    }
    EXPECT_EQ(readFile(root / "elsewhere.txt"), "keep me\n");
    // elsewhere.txt, link, the long name and new.
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 4);
}

TEST(AtomicWriteTest, AFailedWriteLeavesTheFolderAsItWas) {
    const base::testing::ScratchFolder folder;
    const fs::path& root = folder.root();
    fs::create_directories(root / "busy" / "inside");
    // Fails only at the rename, as a file cannot replace a folder, so the finished temporary file
    // has to be removed.
    EXPECT_THROW(writeFileAtomically(root / "busy", "x"), fs::filesystem_error);
    // Fails at the first open: a missing parent gives ENOENT, and only EEXIST leads to another try
    // with a new name.
    EXPECT_THROW(writeFileAtomically(root / "missing" / "f.txt", "x"), fs::filesystem_error);
    EXPECT_TRUE(fs::is_directory(root / "busy" / "inside"));
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 1);
}

// Only the bytes the writer started from are replaced; anything else there
// now (other bytes, one byte more, a link, nothing) stays as it is.
TEST(AtomicWriteTest, WithExpectedBytesOnlyThoseAreReplaced) {
    struct Case {
        std::string label;
        std::function<void(const fs::path&)> meanwhile;
    };
    const std::vector<Case> cases = {
        {"other bytes", [](const fs::path& f) { std::ofstream(f, std::ios::binary) << "read, EDITED\n"; }},
        {"one byte more", [](const fs::path& f) { std::ofstream(f, std::ios::binary | std::ios::app) << "x"; }},
        {"a link to the same bytes",
         [](const fs::path& f) {
             // The bytes read through the link still match, so this case fails only because the
             // check refuses to follow a link.
             fs::rename(f, f.parent_path() / "moved");
             fs::create_symlink(f.parent_path() / "moved", f);
         }},
        {"removed", [](const fs::path& f) { fs::remove(f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const base::testing::ScratchFolder folder;
        const fs::path& root = folder.root();
        const fs::path file = root / "f.txt";
        std::ofstream(file, std::ios::binary) << "read\n";
        c.meanwhile(file);
        // Looks at the entry itself, so a link counts as present whatever it points to.
        const bool existed = fs::exists(fs::symlink_status(file));
        const std::string before = existed ? readFile(file) : std::string();
        // Counted after the change, as the cases differ: two entries for the link, none for the
        // removed file, otherwise one.
        const auto entries = std::distance(fs::directory_iterator(root), fs::directory_iterator());

        // The comparison comes after the new bytes are written and flushed, so the entry count
        // below also covers the clean-up when this error is thrown.
        EXPECT_THROW(writeFileAtomically(file, "new\n", std::nullopt, std::string_view("read\n")), base::FileChangedError);
        EXPECT_EQ(fs::exists(fs::symlink_status(file)), existed);
        if (existed) {
            EXPECT_EQ(readFile(file), before);
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), entries);
    }
    // The counterpart: with the file unchanged, the same call goes through.
    const base::testing::ScratchFolder folder;
    const fs::path file = folder.root() / "f.txt";
    std::ofstream(file, std::ios::binary) << "read\n";
    writeFileAtomically(file, "new\n", std::nullopt, std::string_view("read\n"));
    EXPECT_EQ(readFile(file), "new\n");
}

// Replacing a file keeps its owner and group, as writing into it would have.
TEST(AtomicWriteTest, TheReplacedFileKeepsItsOwnerAndGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may hand a file to another user";
    const base::testing::ScratchFolder folder;
    const fs::path file = folder.root() / "owned.txt";
    std::ofstream(file) << "old\n";
    // Root creates the temporary file as user 0, so user 4321 can show up afterwards only if the
    // writer hands the file over.
    ASSERT_EQ(::chown(file.c_str(), 4321, 8765), 0);
    writeFileAtomically(file, "new\n");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 4321u);
    EXPECT_EQ(info.st_gid, 8765u);
}

}  // namespace atomic_write_tests
