/*
 * Covers the way from git's index listing to a searchable snapshot. GitIndexReader asks a runner
 * for ls-files --stage, parses the NUL-terminated records as they arrive and fills an
 * IndexEntryTable, which finds paths and ids by their positions in one text. Scripted runners give
 * exact output, cuts and failures, while fixture repositories check the reader against real git.
 * The table tests build tables directly, comparing ordered with unordered input and kept with
 * copied text. A last test covers the index check that decides whether a rename diff is needed.
 */
#include <kelvane/GitIndexReader/GitIndexReader.h>

#include <kelvane/GitRepository/RenamedPaths.h>

#include <kelvane/Extensions/FileMapping.h>
#include <kelvane/GitCommand/GitError.h>
#include "Support/GitFixture.h"
#include "Support/ScriptedGitRunner.h"
#include "Support/SimpleGitRunner.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace git_index_reader_tests {

using namespace kelvane;
using kelvane::testing::GitFixture;
using kelvane::testing::ScriptedGitRunner;
using kelvane::testing::SimpleGitRunner;

namespace {

// Builds one listing record: mode, id and stage, a tab, the path, then a NUL. The NUL is added as
// a one-character string because a "\0" literal would append nothing.
std::string record(const std::string& metadata, const std::string& path) {
    return metadata + "\t" + path + std::string(1, '\0');
}

std::string blob(char c) { return std::string(40, c); }

}  // namespace

TEST(FileModeTest, ReadsTheTypeBits) {
    struct Case {
        std::uint32_t raw;
        std::optional<FileMode> expected;
    };
    // The values are octal, as in stat(): 0100000 marks a regular file, and the execute bits
    // choose between regular and executable. A directory and zero have no mode of their own. Bits
    // above the type are ignored, so 01100644 reads as 0100644.
    const Case cases[] = {
        {0100644, FileMode::regular},    {0100664, FileMode::regular}, {0100600, FileMode::regular},
        {0100755, FileMode::executable}, {0100775, FileMode::executable}, {0100744, FileMode::executable},
        {0120000, FileMode::symlink},    {0160000, FileMode::gitlink}, {0040000, std::nullopt},
        {0, std::nullopt},               {01100644, FileMode::regular},
    };
    for (const Case& c : cases) EXPECT_EQ(fileModeFromRawValue(c.raw), c.expected) << std::oct << c.raw;
    for (FileMode mode : {FileMode::regular, FileMode::executable, FileMode::symlink, FileMode::gitlink}) {
        EXPECT_EQ(fileModeFromRawValue(rawValue(mode)), mode);
    }
    EXPECT_TRUE(isSubmodule(FileMode::gitlink));
    EXPECT_TRUE(isSymlink(FileMode::symlink));
    EXPECT_TRUE(isExecutable(FileMode::executable));
    EXPECT_FALSE(isExecutable(FileMode::regular));
}

TEST(GitIndexReaderTest, ParsesListingRecords) {
    struct Case {
        const char* name;
        std::string output;
        std::vector<std::pair<std::string, FileMode>> expected;  // path and mode, in order
    };
    const std::string id = blob('a');
    // A mode that cannot be read, such as abc, or that has no match, such as 040000, falls back to
    // regular instead of dropping the file. A record with the wrong number of fields, no tab or an
    // empty path is skipped and the next one is still read. Only the first tab ends the metadata,
    // so a path may itself begin with one.
    const Case cases[] = {
        {"empty", "", {}},
        {"regular", record("100644 " + id + " 0", "a.txt"), {{"a.txt", FileMode::regular}}},
        {"modes", record("100755 " + id + " 0", "run") + record("120000 " + id + " 0", "link") +
                      record("160000 " + id + " 0", "sub") + record("abc " + id + " 0", "odd") +
                      record("040000 " + id + " 0", "dir"),
         {{"run", FileMode::executable}, {"link", FileMode::symlink}, {"sub", FileMode::gitlink},
          {"odd", FileMode::regular}, {"dir", FileMode::regular}}},
        {"malformed records skipped",
         std::string("100644 " + id + " 0 no-tab") + '\0' + record("100644 " + id, "two-fields") +
             record("100644 " + id + " 0 extra", "four-fields") + record("", "no-metadata") +
             record("100644 " + id + " 0", "") + record("100644 " + id + " 0", "kept"),
         {{"kept", FileMode::regular}}},
        {"extra spaces between fields", record("100644  " + id + "  0", "b"), {{"b", FileMode::regular}}},
        {"paths keep spaces, tabs and newlines",
         record("100644 " + id + " 0", "a b\tc\nd") + record("100644 " + id + " 0", "\tlead"),
         {{"a b\tc\nd", FileMode::regular}, {"\tlead", FileMode::regular}}},
        {"no final NUL", "100644 " + id + " 0\tlast", {{"last", FileMode::regular}}},
        {"path past the first 64 bytes", record("100644 " + id + " 0", std::string(90, 'p')),
         {{std::string(90, 'p'), FileMode::regular}}},
        {"spaces and tabs early in a path that ends past the first 64 bytes",
         record("100644 " + id + " 0", "a b\t" + std::string(40, 'q')), {{"a b\t" + std::string(40, 'q'), FileMode::regular}}},
        {"metadata past the first 64 bytes", record("100755" + std::string(30, ' ') + id + " 0", "far"),
         {{"far", FileMode::executable}}},
    };
    // A record is read from the first 64 bytes at once where that many are
    // left, and one field at a time otherwise: each case is read again with a
    // long record after it, so that its records take the other way.
    const std::string tail = record("100644 " + id + " 0", "tail/" + std::string(70, 't'));
    // The usual metadata and its tab take 50 bytes (7 + 40 + 2 + 1), so a path of up to 13 bytes
    // and its NUL fit in the first 64. The tail record is 126 bytes long, which gives whatever
    // stands before it at least 64 bytes to read.
    for (const Case& c : cases) {
        for (const bool followed : {false, true}) {
            // Without a final NUL the tail would become part of the last path, so such a case is
            // read only once.
            if (followed && !c.output.empty() && c.output.back() != '\0') continue;
            std::vector<std::pair<std::string, FileMode>> actual;
            for (const IndexEntry& entry : GitIndexReader::parseIndexFromLsFilesStage(followed ? c.output + tail : c.output)) {
                actual.emplace_back(entry.path, entry.fileMode);
                EXPECT_EQ(entry.sha1, id) << c.name;
                EXPECT_EQ(entry, (IndexEntry{entry.path, id, 0, {}, 0, {}, 0, 0, 0, 0, 0, entry.fileMode})) << c.name;
            }
            auto expected = c.expected;
            if (followed) expected.emplace_back("tail/" + std::string(70, 't'), FileMode::regular);
            EXPECT_EQ(actual, expected) << c.name << (followed ? ", followed" : "");
        }
    }
}

// In a conflict git lists a path once for each stage. The table keeps one entry for it,
// overwritten by each later record, so stage 3 wins here and two paths are counted from four
// records.
TEST(GitIndexReaderTest, ConflictStagesCollapseToTheLastListed) {
    auto runner = std::make_shared<ScriptedGitRunner>();
    runner->respond("lsFilesStaged",
                    CommandResult(record("100644 " + blob('1') + " 1", "c.txt") + record("100644 " + blob('2') + " 2", "c.txt") +
                                      record("100644 " + blob('3') + " 3", "c.txt") + record("100644 " + blob('4') + " 0", "d.txt"),
                                  "", 0));
    GitIndexReader reader(runner);
    GitIndexSnapshot snapshot = reader.readIndex("/repo/.git/index");
    EXPECT_EQ(snapshot.entryCount(), 2);
    // A stage other than 0 marks the path as conflicted; d.txt has stage 0.
    EXPECT_EQ(snapshot.conflictedPaths, (std::unordered_set<std::string>{"c.txt"}));
    EXPECT_EQ(snapshot.entriesByPath.at("c.txt").sha1, blob('3'));
    EXPECT_TRUE(snapshot.contains("d.txt"));
    EXPECT_FALSE(snapshot.isConflicted("d.txt"));
    // -z matters: without it git quotes and escapes unusual paths, and the parser expects raw
    // bytes ending in NUL.
    EXPECT_EQ(runner->arguments().front(), (std::vector<std::string>{"ls-files", "-z", "--stage"}));
}

// readIndex records entries while git still writes, so the listing may
// arrive cut anywhere, even inside a character; names keep their bytes.
TEST(GitIndexReaderTest, ListingCutAnywhereGivesTheSameSnapshot) {
    // The listing holds what a cut could upset: repeated stages, a path with multibyte characters,
    // two names that end in an incomplete UTF-8 sequence, a record without a tab, and a last
    // record without its NUL.
    const std::string listing =
        record("100644 " + blob('1') + " 1", "c.txt") + record("100755 " + blob('2') + " 2", "c.txt") +
        record("120000 " + blob('3') + " 0", "d/\u00e4\u65e5 x") + record("100644 " + blob('4') + " 0", "bad\xC3") +
        "junk" + std::string(1, '\0') + "160000 " + blob('5') + " 0\tlast\xE2\x82";
    GitIndexSnapshot expected({
        IndexEntry{"c.txt", blob('2'), 0, {}, 0, {}, 0, 0, 0, 0, 0, FileMode::executable},
        IndexEntry{"d/\u00e4\u65e5 x", blob('3'), 0, {}, 0, {}, 0, 0, 0, 0, 0, FileMode::symlink},
        IndexEntry{"bad\xC3", blob('4'), 0, {}, 0, {}, 0, 0, 0, 0, 0, FileMode::regular},
        IndexEntry{"last\xE2\x82", blob('5'), 0, {}, 0, {}, 0, 0, 0, 0, 0, FileMode::gitlink},
    });
    expected.conflictedPaths = {"c.txt"};
    // Size 45 cuts the first record inside its id, which takes bytes 7 to 46 counted from 0; the
    // tiny sizes cut inside the mode, the multibyte characters and between a path and its NUL.
    const std::size_t pieceSizes[] = {0, 1, 2, 3, 5, 45, 64};
    for (std::size_t pieceSize : pieceSizes) {
        // Copied, kept where git wrote it, or kept in part and then copied.
        for (const std::size_t inPlace : {std::size_t{0}, SIZE_MAX, listing.size() / 2 + 1}) {
            auto runner = std::make_shared<ScriptedGitRunner>();
            runner->respond("lsFilesStaged", CommandResult(listing, "", 0));
            runner->streamInPiecesOf(pieceSize);
            runner->handOverInPlace(inPlace);
            GitIndexReader reader(runner);
            const GitIndexSnapshot snapshot = reader.readIndex("/repo/.git/index");
            EXPECT_EQ(snapshot, expected) << "pieces of " << pieceSize << ", in place up to " << inPlace;
            EXPECT_EQ(snapshot.entriesByPath.at("last\xE2\x82").sha1, blob('5')) << "pieces of " << pieceSize;
        }
    }
}

// Output from a failed command may be incomplete, so even the valid record in it is dropped and
// the snapshot is empty. An exception from the runner is different: it is passed on to the caller,
// who could not otherwise tell a missing git from an empty index.
TEST(GitIndexReaderTest, FailedListingGivesAnEmptySnapshotAndRunnerErrorsPassThrough) {
    auto runner = std::make_shared<ScriptedGitRunner>();
    runner->respond("lsFilesStaged", CommandResult(record("100644 " + blob('1') + " 0", "a"), "fatal: x", 128));
    GitIndexReader reader(runner);
    EXPECT_EQ(reader.readIndex("/repo/.git/index"), GitIndexSnapshot{});

    runner->fail("lsFilesStaged", std::make_exception_ptr(GitError::gitNotFound()));
    EXPECT_THROW(reader.readIndex("/repo/.git/index"), GitError);
}

// Both kinds of conflict appear: shared.txt changed on both sides and has stages 1 to 3, while
// both.txt was added on both sides and has no base, so only stages 2 and 3.
TEST(GitIndexReaderGitTest, ListsARealMergeConflict) {
    GitFixture fixture;
    fixture.commitFile("shared.txt", "base\n", "base");
    fixture.commitFile("other.txt", "x\n", "other");
    fixture.gitOK({"checkout", "-q", "-b", "topic"});
    fixture.commitFile("shared.txt", "topic\n", "topic change");
    fixture.commitFile("both.txt", "topic\n", "topic adds");
    fixture.gitOK({"checkout", "-q", "main"});
    fixture.commitFile("shared.txt", "main\n", "main change");
    fixture.commitFile("both.txt", "main\n", "main adds");
    ASSERT_NE(fixture.git({"merge", "topic"}).exitCode, 0);

    GitIndexReader reader(std::make_shared<SimpleGitRunner>(fixture.repo()));
    GitIndexSnapshot snapshot = reader.readIndex(fixture.repo() / ".git" / "index");
    EXPECT_EQ(snapshot.conflictedPaths, (std::unordered_set<std::string>{"shared.txt", "both.txt"}));
    EXPECT_EQ(snapshot.entryCount(), 3);
    const std::string theirs = fixture.gitOK({"rev-parse", "topic:shared.txt"});
    // Stage 3 is the side being merged in, here topic. The rev-parse output still has its newline,
    // so one is added to the id.
    EXPECT_EQ(snapshot.entriesByPath.at("shared.txt").sha1 + "\n", theirs);
    EXPECT_FALSE(snapshot.isConflicted("other.txt"));
}

TEST(GitIndexReaderGitTest, ReadsModesAndUnusualPaths) {
    GitFixture fixture;
    fixture.write("plain.txt", "a\n");
    fixture.write("tab\there.txt", "b\n");
    fixture.write("run.sh", "#!/bin/sh\n");
    std::filesystem::permissions(fixture.repo() / "run.sh", std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    std::filesystem::create_symlink("plain.txt", fixture.repo() / "link");
    fixture.gitOK({"add", "--", "."});
    const std::string commit = fixture.commitFile("x.txt", "x\n", "first");
    // Records a submodule entry without creating a submodule: the mode 160000 and a commit id are
    // enough for the index. It comes after the commit because it needs that id.
    fixture.gitOK({"update-index", "--add", "--cacheinfo", "160000," + commit + ",sub"});

    GitIndexReader reader(std::make_shared<SimpleGitRunner>(fixture.repo()));
    GitIndexSnapshot snapshot = reader.readIndex(fixture.repo() / ".git" / "index");
    EXPECT_EQ(snapshot.entryCount(), 6);
    EXPECT_TRUE(snapshot.conflictedPaths.empty());
    EXPECT_EQ(snapshot.entriesByPath.at("plain.txt").fileMode, FileMode::regular);
    EXPECT_EQ(snapshot.entriesByPath.at("run.sh").fileMode, FileMode::executable);
    EXPECT_EQ(snapshot.entriesByPath.at("link").fileMode, FileMode::symlink);
    EXPECT_EQ(snapshot.entriesByPath.at("sub").fileMode, FileMode::gitlink);
    EXPECT_EQ(snapshot.entriesByPath.at("sub").sha1, commit);
    EXPECT_TRUE(snapshot.contains("tab\there.txt"));
}

// Resident memory of this process, in bytes.
std::size_t residentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The line looks like "VmRSS: 1234 kB". stoull skips the leading spaces and stops at the
        // unit, and 1024 turns the number into bytes.
        if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    }
    return 0;
}

TEST(GitIndexReaderGitTest, AHeaderCountingMoreEntriesThanItsFileHoldsSizesNothing) {
    GitFixture fixture;
    fixture.commitFile("a.txt", "a\n", "first");
    // A torn index: 50 million entries claimed in a file of a few bytes.
    const std::filesystem::path torn = fixture.repo() / "torn-index";
    {
        std::ofstream out(torn, std::ios::binary);
        // The signature DIRC, version 2, then the entry count, with numbers in big-endian order:
        // 0x02FAF080 is 50,000,000.
        const unsigned char header[] = {'D', 'I', 'R', 'C', 0, 0, 0, 2, 0x02, 0xFA, 0xF0, 0x80};
        out.write(reinterpret_cast<const char*>(header), sizeof header);
        out << std::string(64, '\0');
    }
    GitIndexReader reader(std::make_shared<SimpleGitRunner>(fixture.repo()));
    const std::size_t before = residentBytes();
    // The entries come from git, which reads the repository's own index with its one file, so the
    // torn file can influence only the room set aside beforehand.
    const GitIndexSnapshot snapshot = reader.readIndex(torn);
    EXPECT_EQ(snapshot.entryCount(), 1);
    // Room for the claimed entries is 800 MB.
    EXPECT_LT(residentBytes(), before + (std::size_t{100} << 20));
}

TEST(GitIndexReaderGitTest, EmptyRepositoryAndNonRepository) {
    GitFixture fixture;
    GitIndexReader reader(std::make_shared<SimpleGitRunner>(fixture.repo()));
    EXPECT_EQ(reader.readIndex(fixture.repo() / ".git" / "index").entryCount(), 0);

    // This fixture is not a repository, so the listing fails and leads to the same empty snapshot
    // as the scripted failure above.
    GitFixture bare(false);
    GitIndexReader outside(std::make_shared<SimpleGitRunner>(bare.repo()));
    EXPECT_EQ(outside.readIndex(bare.repo() / ".git" / "index"), GitIndexSnapshot{});
}

// Entries in git's path order are kept as they come and found by search;
// any other order switches to hashing. Both must find, miss and compare the
// same, whatever the order and with stages repeating a path.
TEST(IndexEntryTableTest, InOrderAndOutOfOrderTablesAgree) {
    std::vector<std::string> paths;
    for (int i = 0; i < 3000; ++i) paths.push_back("d" + std::to_string(i % 37) + "/f" + std::to_string(i));
    // Git orders paths by unsigned bytes. 0xff therefore sorts last and the capital A before the d
    // paths; a signed comparison would put 0xff first and take sorted input for unsorted.
    paths.push_back("\xff last");
    paths.push_back("A upper");
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    const auto build = [](const std::vector<std::string>& order, bool withStages) {
        IndexEntryTable table;
        for (const std::string& path : order) {
            // The stage digit also fills the id, so the id found later tells which record won: 3,
            // the last one.
            for (char stage : withStages ? std::string("123") : std::string("0")) {
                const std::size_t pathAt = table.appendText(path);
                const std::size_t idAt = table.appendText(std::string(40, stage));
                table.add(pathAt, path.size(), idAt, 40, FileMode::regular);
            }
        }
        return table;
    };
    std::vector<std::string> shuffled = paths;
    std::mt19937 random(7);
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    const IndexEntryTable inOrder = build(paths, true);
    const IndexEntryTable outOfOrder = build(shuffled, true);
    // Sorted but for the very last entry.
    std::vector<std::string> lateSwitch = paths;
    // The 0xff path now stands before the largest d path, so the order breaks only at the final
    // entry, after everything else was added as sorted.
    std::swap(lateSwitch[lateSwitch.size() - 1], lateSwitch[lateSwitch.size() - 2]);
    const IndexEntryTable switched = build(lateSwitch, true);
    for (const IndexEntryTable* table : {&inOrder, &outOfOrder, &switched}) {
        EXPECT_EQ(table->size(), paths.size());
        for (const std::string& path : paths) {
            ASSERT_TRUE(table->contains(path)) << path;
            EXPECT_EQ(table->at(path).sha1, std::string(40, '3')) << path;
        }
        // Misses are tried at the edges of a search: before the first path, a bare prefix such as
        // A or d1, past the last one, and between two neighbours.
        for (const char* absent : {"", "0", "A", "d1", "d1/", "d36/f2999 ", "\xff", "\xff last!", "zzz"}) {
            EXPECT_FALSE(table->contains(absent)) << absent;
        }
    }
    // Compared both ways round, since the two operands are stored differently.
    EXPECT_EQ(inOrder, outOfOrder);
    EXPECT_EQ(outOfOrder, inOrder);
    EXPECT_EQ(inOrder, switched);
    EXPECT_FALSE(inOrder == build(paths, false));
    std::vector<std::string> fewer(paths.begin(), paths.end() - 1);
    EXPECT_FALSE(inOrder == build(fewer, true));
}

// Text kept where git wrote it is read in place; pieces that do not follow
// it are refused, and text added another way copies it first, so the
// entries stay whole whichever way the text came.
TEST(IndexEntryTableTest, TextKeptInAMappingContinuesOnlyThereAndIsCopiedWhenTextIsAdded) {
    // Layout of the 90 bytes: a.txt at 0, its id at 5, b.txt at 45, its id at 50.
    const std::string text = "a.txt" + std::string(40, '1') + "b.txt" + std::string(40, '2');
    const int file = ::memfd_create("kept-text", MFD_CLOEXEC);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::write(file, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    const auto mapping = FileMapping::map(file, 0, 1 << 20);
    const auto other = FileMapping::map(file, 0, 1 << 20);
    ::close(file);
    ASSERT_TRUE(mapping && other);
    // The length asked for, 1 MiB, is far more than the file holds, and touching mapped pages past
    // a file's end raises SIGBUS, so the view covers the 90 written bytes only.
    const std::string_view mapped(mapping->data(), text.size());

    IndexEntryTable table;
    ASSERT_TRUE(table.keepText(mapped.substr(0, 45), mapping));
    EXPECT_EQ(table.text().data(), mapping->data()) << "kept, not copied";
    table.add(0, 5, 5, 40, FileMode::regular);
    EXPECT_FALSE(table.keepText(mapped.substr(50), mapping)) << "a gap";
    EXPECT_FALSE(table.keepText(std::string_view(other->data() + 45, 45), other)) << "another mapping";
    EXPECT_FALSE(table.keepText("elsewhere", mapping)) << "outside the mapping";
    ASSERT_TRUE(table.keepText(mapped.substr(45), mapping));
    table.add(45, 5, 50, 40, FileMode::executable);
    // Copied before more text is added, so the checks below also show that the change to table
    // leaves the copy alone.
    const IndexEntryTable kept = table;

    const std::size_t at = table.appendText("c.txt" + std::string(40, '3'));
    // Copying keeps the first 90 bytes at their old positions, so the records already added still
    // point at the right text.
    EXPECT_EQ(at, text.size());
    EXPECT_NE(table.text().data(), mapping->data()) << "copied once text is added";
    table.add(at, 5, at + 5, 40, FileMode::symlink);
    EXPECT_FALSE(table.keepText(mapped, mapping)) << "the text is no longer kept";

    for (const IndexEntryTable* each : {&kept, static_cast<const IndexEntryTable*>(&table)}) {
        EXPECT_EQ(each->at("a.txt").sha1, std::string(40, '1'));
        EXPECT_EQ(each->at("b.txt").fileMode, FileMode::executable);
        EXPECT_EQ(each->at("b.txt").sha1, std::string(40, '2'));
    }
    EXPECT_EQ(table.at("c.txt").sha1, std::string(40, '3'));
    EXPECT_EQ(table.size(), 3u);
    EXPECT_EQ(kept.size(), 2u);
}

// Records are packed: every kind keeps its mode, an id of a SHA-256
// repository keeps its length, and what does not fit is refused, not cut.
TEST(IndexEntryTableTest, PackedRecordsKeepEveryModeAndRefuseWhatDoesNotFit) {
    IndexEntryTable table;
    const std::vector<std::pair<std::string, FileMode>> cases{
        {"a", FileMode::regular}, {"b", FileMode::executable}, {"c", FileMode::symlink}, {"d", FileMode::gitlink}};
    for (const auto& [path, mode] : cases) {
        const std::size_t pathAt = table.appendText(path);
        const std::size_t idAt = table.appendText(std::string(64, path[0]));
        ASSERT_TRUE(table.add(pathAt, path.size(), idAt, 64, mode));
    }
    for (const auto& [path, mode] : cases) {
        EXPECT_EQ(table.at(path).fileMode, mode) << path;
        EXPECT_EQ(table.at(path).sha1, std::string(64, path[0])) << path;
    }
    const std::string longId(70'000, 'e');
    const std::size_t pathAt = table.appendText("e");
    const std::size_t idAt = table.appendText(longId);
    // The text is already appended when add() refuses the record; no entry appears, so the size
    // stays at four.
    EXPECT_THROW(table.add(pathAt, 1, idAt, longId.size(), FileMode::regular), std::length_error);
    EXPECT_EQ(table.size(), cases.size());
}

// The diff that finds renames between the index and the working tree stats
// every file; it is skipped only when the index cannot hold an entry added
// with intent, the one way such a rename arises.
TEST(GitIndexReaderGitTest, OnlyAnIndexWithExtendedEntriesMayHoldIntentToAdd) {
    GitFixture fixture;
    const auto index = fixture.repo() / ".git" / "index";
    // When the index cannot be judged the answer is true: that costs a needless diff at worst,
    // while a wrong false would hide a rename.
    EXPECT_TRUE(indexMayHoldIntentToAdd(index)) << "no index yet";
    fixture.commitFile("a.txt", "a\n", "first");
    EXPECT_FALSE(indexMayHoldIntentToAdd(index));
    fixture.write("new.txt", "n\n");
    // add -N marks the entry with an extended flag, for which git writes index version 3. Once the
    // entry is gone git goes back to version 2, so the answer is false again.
    fixture.gitOK({"add", "-N", "new.txt"});
    EXPECT_TRUE(indexMayHoldIntentToAdd(index));
    fixture.gitOK({"rm", "-q", "--cached", "new.txt"});
    EXPECT_FALSE(indexMayHoldIntentToAdd(index));
    fixture.gitOK({"update-index", "--index-version", "4"});
    EXPECT_TRUE(indexMayHoldIntentToAdd(index)) << "version 4 is not read here";
}

}  // namespace git_index_reader_tests
