#include <kelvane/WorkingTree/NameStatusReader.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace name_status_reader_tests {

using namespace kelvane;
using namespace std::string_literals;

namespace {

std::vector<std::string> describedFiles(const CommittedFiles& files) {
    std::vector<std::string> out;
    for (const auto& [path, file] : files) out.push_back(path + ": " + describe(file.changeType));
    return out;
}

std::vector<std::string> readInPieces(const std::string& output, const std::vector<std::size_t>& cuts) {
    NameStatusReader reader;
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        reader.add(std::string_view(output).substr(from, cut - from));
        from = cut;
    }
    reader.add(std::string_view(output).substr(from));
    return describedFiles(reader.finish());
}

}  // namespace

// git's writes reach the reader cut anywhere: inside a status, a path, a
// multi-byte character or between a field and its NUL.
TEST(NameStatusReaderTest, PiecesCutAnywhereReadAsTheWhole) {
    const std::vector<std::string> outputs{
        "M\0src/a.c\0R100\0old name.txt\0new\tname.txt\0A\0caf\xC3\xA9\0"s,
        "C075\0orig\0copy\0M\0orig\0D\0gone\0T\0link\0U\0both\0"s,
        "M\0a\0M\0b\0D\0a\0"s,                 // a path again: its first place, its last status
        "A\0\xFF\xFEnot utf-8\0\0\0M\0x\0"s,   // bytes as git wrote them; empty fields skipped
        "A\0x\0R100\0old"s,                    // a record cut short at the end
        "A\0last without a NUL"s,
    };
    for (const auto& output : outputs) {
        SCOPED_TRACE(output);
        const auto whole = readInPieces(output, {});
        ASSERT_FALSE(whole.empty());
        std::vector<std::size_t> everyByte;
        for (std::size_t cut = 1; cut < output.size(); ++cut) {
            EXPECT_EQ(readInPieces(output, {cut}), whole) << "cut at " << cut;
            everyByte.push_back(cut);
        }
        EXPECT_EQ(readInPieces(output, everyByte), whole);
    }
    EXPECT_EQ(readInPieces("M\0a\0M\0b\0D\0a\0"s, {5}), (std::vector<std::string>{"a: deleted", "b: modified"}));
}

// A commit of many files: the reader's room grows many times over, in
// stretches made resident ahead of the parse, and no file is lost or moved.
// The reader starts afresh after `finish`.
TEST(NameStatusReaderTest, ManyFilesKeepTheirOrderAcrossTheRoomGrowing) {
    constexpr int count = 40000;
    std::string output;
    for (int i = 0; i < count; ++i) output += (i % 2 ? "A"s : "M"s) + '\0' + "dir/file-" + std::to_string(i) + ".txt" + '\0';
    NameStatusReader reader;
    for (std::size_t from = 0; from < output.size(); from += 4093) reader.add(std::string_view(output).substr(from, 4093));
    const CommittedFiles files = reader.finish();
    ASSERT_EQ(files.size(), static_cast<std::size_t>(count));
    bool inOrder = true;
    for (int i = 0; i < count && inOrder; ++i) {
        inOrder = files[i].first == "dir/file-" + std::to_string(i) + ".txt" &&
                  files[i].second.changeType == (i % 2 ? GitChangeType::added() : GitChangeType::modified());
    }
    EXPECT_TRUE(inOrder);

    reader.add("D\0gone\0"s);
    EXPECT_EQ(describedFiles(reader.finish()), (std::vector<std::string>{"gone: deleted"}));
}

}  // namespace name_status_reader_tests
