#pragma once

#include <kelvane/Diffing/CodePointTable.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace kelvane {

// What the word tokenizer knows of a code point: its kind (0 word, 1 space,
// 2 other, as WordTokenizer::Kind) in the low two bits, and two flags.
struct ClusterProperties {
    // A code point that is a grapheme cluster by itself between any two others
    // of the kind: cluster break property Other. No rule of the Unicode
    // cluster algorithm joins two of them, or one and ASCII (pictographs join
    // only across a zero-width joiner, which is not of the kind), so text made
    // of them breaks at every code point and needs no iterator.
    static constexpr std::uint8_t standAloneBit = 4;
    // A starter that NFC keeps as it is: text of such code points is in NFC.
    static constexpr std::uint8_t keptByNfcBit = 8;
    static constexpr std::uint8_t kindMask = 3;

    // The kinds of ASCII; they match the Unicode properties.
    static constexpr std::array<unsigned char, 128> asciiKinds = [] {
        std::array<unsigned char, 128> kinds{};
        for (int c = 0; c < 128; ++c) {
            bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
            bool space = c == ' ' || (c >= '\t' && c <= '\r');
            kinds[static_cast<std::size_t>(c)] = word ? 0 : space ? 1 : 2;
        }
        return kinds;
    }();

    // The kind alone; a negative value (no code point) is "other".
    static std::uint8_t kindOf(std::int32_t c);
    // Kind and flags, worked out from ICU's properties.
    static std::uint8_t compute(std::int32_t c);
};

// Kind and flags of each code point, one lookup per code point where text is
// not ASCII; shared by every tokenizer.
inline CodePointTable<&ClusterProperties::compute> clusterTable;

}  // namespace kelvane
