/*
 * Exercises writeFileAtomically on real files in a temporary folder: the bytes and mode of a
 * replaced file, a symbolic link at the target path, and writes that must throw. Two of the tests
 * end by counting the folder's entries, so a temporary file left behind by a write would show up
 * there.
 */
#include "Core/Utilities/AtomicWrite.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

// Named apart so that the unity build can join it with other tests.
namespace atomic_write_tests {

using nemora::writeFileAtomically;
namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Mode 0750. A newly created file has no execute bits by default, so a replacement that lost the
// old mode would be noticed.
constexpr fs::perms executable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec;

}  // namespace

TEST(AtomicWriteTest, ReplacesTheBytesAndKeepsTheModeUnlessOneIsGiven) {
    QTemporaryDir folder;
    const fs::path root = folder.path().toStdString();
    const fs::path script = root / "run.sh";
    std::ofstream(script) << "old\n";
    fs::permissions(script, executable);

    // The explicit length keeps the zero byte, which would otherwise end the string after "new";
    // the 0xff shows that content need not be valid UTF-8.
    const std::string bytes("new\x00\xff", 5);
    writeFileAtomically(script, bytes);
    EXPECT_EQ(readFile(script), bytes);
    EXPECT_EQ(fs::status(script).permissions(), executable);

    writeFileAtomically(script, "plain", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(script).permissions(), fs::perms::owner_read | fs::perms::owner_write);

    writeFileAtomically(root / "fresh.txt", "");
    EXPECT_EQ(readFile(root / "fresh.txt"), "");
    // Just run.sh and fresh.txt. This also proves that the empty write created its file, because
    // readFile gives "" for a missing file too.
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 2);
}

TEST(AtomicWriteTest, ALinkIsReplacedNeverFollowed) {
    QTemporaryDir folder;
    const fs::path root = folder.path().toStdString();
    std::ofstream(root / "elsewhere.txt") << "keep me\n";
    fs::create_symlink(root / "elsewhere.txt", root / "link");
    writeFileAtomically(root / "link", "mine\n");
    // symlink_status looks at the entry itself, whereas status would follow a link and never
    // report one.
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(root / "link")));
    EXPECT_EQ(readFile(root / "link"), "mine\n");
    EXPECT_EQ(readFile(root / "elsewhere.txt"), "keep me\n");
}

TEST(AtomicWriteTest, AFailedWriteLeavesTheFolderAsItWas) {
    QTemporaryDir folder;
    const fs::path root = folder.path().toStdString();
    // A directory with content cannot be replaced by a file, so this write fails at the target;
    // the next one fails because its parent folder is absent.
    fs::create_directories(root / "busy" / "inside");
    EXPECT_THROW(writeFileAtomically(root / "busy", "x"), fs::filesystem_error);
    EXPECT_THROW(writeFileAtomically(root / "missing" / "f.txt", "x"), fs::filesystem_error);
    EXPECT_TRUE(fs::is_directory(root / "busy" / "inside"));
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 1);
}

}  // namespace atomic_write_tests
