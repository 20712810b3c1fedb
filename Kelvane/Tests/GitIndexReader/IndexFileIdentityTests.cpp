#include <kelvane/GitIndexReader/IndexFileIdentity.h>

#include "Support/GitFixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace index_file_identity_tests {

using namespace kelvane;
using kelvane::testing::GitFixture;

namespace {

void writeFile(const std::filesystem::path& file, const std::string& content) {
    std::ofstream(file, std::ios::binary) << content;
}

// Sets both times of `file` to exactly this moment.
void setModified(const std::filesystem::path& file, timespec when) {
    const timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

}  // namespace

// Each change git or another writer can make to the index between two looks
// must give a different identity, even when size and whole seconds stay.
TEST(IndexFileIdentityTest, ChangesThatKeepTheSizeStillTell) {
    GitFixture fixture(false);
    const auto file = fixture.root() / "index";
    const timespec base{1'700'000'000, 100};

    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const std::vector<Case> cases = {
        {"nothing", [] {}},
        {"nanoseconds of the time only", [&] { setModified(file, {base.tv_sec, base.tv_nsec + 1}); }},
        {"replaced by rename with the same bytes and time",
         [&] {
             writeFile(fixture.root() / "index.lock", "0123456789");
             setModified(fixture.root() / "index.lock", base);
             std::filesystem::rename(fixture.root() / "index.lock", file);
         }},
        {"removed", [&] { std::filesystem::remove(file); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(file, "0123456789");
        setModified(file, base);
        const auto before = IndexFileIdentity::of(file);
        ASSERT_TRUE(before && before->exists);
        // Keeps the first file's inode busy, so the rename cannot reuse it.
        std::ifstream held(file);
        c.change();
        const auto after = IndexFileIdentity::of(file);
        ASSERT_TRUE(after);
        EXPECT_EQ(*after == *before, std::string(c.name) == "nothing");
    }
    // Missing is an identity too, the same each time; a path through a file is missing.
    EXPECT_EQ(IndexFileIdentity::of(fixture.root() / "none"), IndexFileIdentity{});
    writeFile(fixture.root() / "plain", "x");
    EXPECT_EQ(IndexFileIdentity::of(fixture.root() / "plain" / "index"), IndexFileIdentity{});
}

TEST(IndexFileIdentityTest, AFileThatCannotBeLookedAtHasNoIdentity) {
    GitFixture fixture(false);
    std::filesystem::create_symlink("index", fixture.root() / "index");
    EXPECT_EQ(IndexFileIdentity::of(fixture.root() / "index"), std::nullopt);
}

}  // namespace index_file_identity_tests
