#include <kelvane/Diffing/SegmentStorage.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace segment_storage_tests {

using namespace kelvane;

// Texts appended past the first capacity, into megabytes, read back at the
// offsets they were given: growing moves the text, never the offsets.
TEST(SegmentStorageTest, TextsReadBackAtTheirOffsetsAsTheStorageGrows) {
    for (std::size_t capacity : {std::size_t{0}, std::size_t{100}, std::size_t{5} << 20}) {
        SegmentStorage* storage = SegmentStorage::create(capacity);
        std::vector<std::pair<std::uint32_t, std::string>> texts;
        std::size_t total = 0;
        for (int i = 0; total < (std::size_t{6} << 20); ++i) {
            std::string text(static_cast<std::size_t>(i % 5 == 0 ? 70'000 : i % 97), static_cast<char>('a' + i % 26));
            total += text.size();
            texts.emplace_back(storage->appendText(text), std::move(text));
        }
        EXPECT_EQ(storage->textSize(), total);
        // Trimming moves the last chunk's texts, never their offsets; more
        // texts can follow.
        for (int round = 0; round < 2; ++round) {
            storage->trimLastChunk();
            std::string text(static_cast<std::size_t>(round == 0 ? 10 : 3'000'000), 'z');
            texts.emplace_back(storage->appendText(text), std::move(text));
        }
        for (const auto& [offset, text] : texts) {
            ASSERT_EQ(storage->text(offset, static_cast<std::uint32_t>(text.size())), text) << capacity;
        }
        SegmentStorage::release(storage);
    }
}

}  // namespace segment_storage_tests
