/*
 * Works out a code point's kind and cluster flags from ICU's properties and packs them into one
 * byte, the value clusterTable looks up.
 */
#include <kelvane/Diffing/ClusterProperties.h>

#include <unicode/uchar.h>
#include <unicode/unorm2.h>

namespace kelvane {

std::uint8_t ClusterProperties::kindOf(std::int32_t c) {
    if (c < 0) return 2;
    if (c < 0x80) return asciiKinds[static_cast<std::size_t>(c)];
    if (c == '_' || (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0) return 0;
    if (u_isUWhiteSpace(c)) return 1;
    return 2;
}

std::uint8_t ClusterProperties::compute(std::int32_t c) {
    const bool alone = u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK) == U_GCB_OTHER;
    const bool kept = u_getIntPropertyValue(c, UCHAR_NFC_QUICK_CHECK) == UNORM_YES && u_getCombiningClass(c) == 0;
    // U+00E9, a letter, gives 0 | 4 | 8 = 12; the combining accent U+0301 gets neither flag and
    // gives 2.
    return static_cast<std::uint8_t>(kindOf(c) | (alone ? standAloneBit : 0) | (kept ? keptByNfcBit : 0));
}

}  // namespace kelvane
