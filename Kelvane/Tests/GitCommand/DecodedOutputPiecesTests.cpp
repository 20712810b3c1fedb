/*
 * Feeds sample outputs to DecodedOutputPieces in chunks of several sizes, collects the delivered
 * pieces through its callback, calls finish after the last feed, and compares the joined pieces
 * with repairedUTF8 of the whole output.
 */
#include <kelvane/GitCommand/DecodedOutputPieces.h>

#include <kelvane/Extensions/StringExtensions.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace decoded_output_pieces_tests {

using kelvane::DecodedOutputPieces;

// Every piece ends at the separator (but the last) and the pieces together
// are the whole output decoded at once, however the bytes arrived.
TEST(DecodedOutputPiecesTest, PiecesEndAtTheSeparatorAndDecodeLikeTheWhole) {
    const std::string outputs[] = {
        "",
        "one\ntwo\n",
        "no separator at all",
        "\xC3\n\xE2\x82\nok\xF0\x9F\x98\x80\n\xFF tail \xC3",
        "\n\n\xC3\xA4\n",
    };
    // Chunks of 1, 2 and 3 bytes split the four-byte character in the fourth output, while 1000
    // hands over each output in a single feed.
    const std::size_t chunkSizes[] = {1, 2, 3, 5, 1000};
    for (const std::string& output : outputs) {
        for (std::size_t chunk : chunkSizes) {
            std::vector<std::string> pieces;
            DecodedOutputPieces decoder('\n', [&](std::string_view text) { pieces.emplace_back(text); });
            for (std::size_t at = 0; at < output.size(); at += chunk) {
                decoder.feed(std::string_view(output).substr(at, chunk));
            }
            decoder.finish();
            std::string joined;
            for (std::size_t i = 0; i < pieces.size(); ++i) {
                // The first output has no bytes and is never fed, so finish alone must not deliver
                // an empty piece.
                EXPECT_FALSE(pieces[i].empty());
                if (i + 1 < pieces.size()) {
                    EXPECT_EQ(pieces[i].back(), '\n') << i;
                }
                joined += pieces[i];
            }
            EXPECT_EQ(joined, kelvane::repairedUTF8(output)) << "chunks of " << chunk;
        }
    }
}

}  // namespace decoded_output_pieces_tests
