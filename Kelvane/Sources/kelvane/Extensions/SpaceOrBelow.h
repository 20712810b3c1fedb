#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>

namespace kelvane {

// The bytes at most a space (separators, line breaks, NULs) among the 64 at
// `block`, a bit each, the first byte lowest: where git's records split.
inline std::uint64_t spaceOrBelow(const char* block) {
    const __m128i space = _mm_set1_epi8(' ');
    std::uint64_t found = 0;
    for (int part = 0; part < 4; ++part) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
        const auto bits = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(c, space), c)));
        found |= std::uint64_t{bits} << (16 * part);
    }
    return found;
}

}  // namespace kelvane
#endif
